# Shared by run.sh and test.sh: install what is missing, then configure and build in build/.
# Sourced, not run.

VORN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VORN_BUILD="$VORN_ROOT/build"

VORN_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev
  libusb-1.0-0-dev libudev-dev
  libpng-dev libjpeg-dev libgif-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  libavahi-client-dev
  fonts-dejavu-core fonts-wqy-microhei
  # The install check and the tests of the manual pages and the shell completion: validators of the
  # desktop entry and the metainfo, groff to render the pages, zsh to run its completion.
  desktop-file-utils appstream groff-base zsh
)

# Used by the program at run time when present; never needed to build or test: dfu-util serves the
# firmware update of printers that switch to USB DFU mode (the program names the package when it is
# missing). run.sh mentions what is missing; nothing installs these behind the user's back.
VORN_OPTIONAL_PACKAGES=(dfu-util)

vorn_note_optional() {
  local p
  for p in "${VORN_OPTIONAL_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "Optional package not installed: $p (sudo apt install $p)"
    fi
  done
}

vorn_install_deps() {
  local missing=() p
  for p in "${VORN_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

vorn_build() {
  if [ ! -f "$VORN_BUILD/build.ninja" ]; then
    local launcher=()
    # A developer machine with ccache rebuilds other checkouts of the tree from its cache.
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$VORN_ROOT" -B "$VORN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
  fi
  # The test programs use precompiled headers; ccache caches such builds only with this sloppiness.
  CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime} \
    cmake --build "$VORN_BUILD" --parallel "$(nproc)"
}
