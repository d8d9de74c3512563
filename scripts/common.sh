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
  fonts-dejavu-core fonts-wqy-microhei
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

# The sanitizer and fuzz builds only: clang with its sanitizer and libFuzzer runtimes.
VORN_SANITIZER_PACKAGES=(clang libclang-rt-14-dev)
VORN_SAN_BUILD=${VORN_SAN_BUILD:-$VORN_ROOT/build-asan}

vorn_install_deps() {
  vorn_install_packages "${VORN_PACKAGES[@]}"
}

vorn_install_sanitizer_deps() {
  vorn_install_packages "${VORN_SANITIZER_PACKAGES[@]}"
}

vorn_install_packages() {
  local missing=() p
  for p in "$@"; do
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
  cmake --build "$VORN_BUILD" --parallel "$(nproc)"
}

# The ASan + UBSan build (clang) in build-asan/: the core, the unit and integration tests, the
# simulator, vornctl and the fuzz targets with their corpus replays; no GUI, no benchmarks.
#   vorn_build_sanitized fuzz   only the fuzz targets (what ./test.sh needs to replay the corpora)
#   vorn_build_sanitized all    everything of that build
vorn_build_sanitized() {
  if [ ! -f "$VORN_SAN_BUILD/build.ninja" ]; then
    local launcher=()
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    CC=clang CXX=clang++ cmake -S "$VORN_ROOT" -B "$VORN_SAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVORN_SANITIZE=ON -DVORN_FUZZ=ON -DVORN_BUILD_GUI=OFF -DVORN_BUILD_BENCH=OFF "${launcher[@]}"
  fi
  if [ "${1:-all}" = fuzz ]; then
    cmake --build "$VORN_SAN_BUILD" --parallel "$(nproc)" --target vorn_fuzz_all
  else
    cmake --build "$VORN_SAN_BUILD" --parallel "$(nproc)"
  fi
}
