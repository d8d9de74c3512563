# Shared by run.sh and test.sh: install what is missing, then configure and build in build/.
# Sourced, not run.

VORN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# build/ is the Dev build (quick to compile, see CMakeLists.txt) that run.sh starts and test.sh
# tests; the package and the benchmarks set their own folder and type before sourcing this file.
VORN_BUILD=${VORN_BUILD:-$VORN_ROOT/build}
VORN_BUILD_TYPE=${VORN_BUILD_TYPE:-Dev}
# The test programs of the clang builds use precompiled headers; ccache caches such builds only with
# this sloppiness.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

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

# Configures (extra arguments go to cmake) and builds $VORN_BUILD as $VORN_BUILD_TYPE: the programs,
# the GUI tests and the benchmarks. The unit and integration tests are built and run in the sanitizer
# build (vorn_build_sanitized); configure by hand with -DVORN_BUILD_CORE_TESTS=ON to have them here too.
vorn_build() {
  local settings=(-DCMAKE_BUILD_TYPE="$VORN_BUILD_TYPE" -DVORN_BUILD_CORE_TESTS=OFF)
  if [ ! -f "$VORN_BUILD/build.ninja" ]; then
    local launcher=()
    # A developer machine with ccache rebuilds other checkouts of the tree from its cache.
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$VORN_ROOT" -B "$VORN_BUILD" -G Ninja "${settings[@]}" "${launcher[@]}" "$@"
  elif ! grep -qx "CMAKE_BUILD_TYPE:STRING=$VORN_BUILD_TYPE" "$VORN_BUILD/CMakeCache.txt" ||
       ! grep -qx "VORN_BUILD_CORE_TESTS:BOOL=OFF" "$VORN_BUILD/CMakeCache.txt"; then
    # A folder configured by an older script keeps its other settings and takes these.
    cmake "$VORN_BUILD" "${settings[@]}"
  fi
  cmake --build "$VORN_BUILD" --parallel "$(nproc)"
}

# The clang builds with sanitizers, in folders of their own: unoptimised (under ASan, -O0 compiles in
# about 60% of the time of -O1, and the tests wait on printers far more than they compute), with line
# tables for the reports, the test headers precompiled, no GUI and no benchmarks.
vorn_configure_clang() { # FOLDER CMAKE-ARGS...
  local folder=$1
  shift
  [ -f "$folder/build.ninja" ] && return 0
  local launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  CC=clang CXX=clang++ cmake -S "$VORN_ROOT" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Dev \
    -DCMAKE_C_FLAGS_DEV="-O0 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_DEV="-O0 -g1 -DNDEBUG" -DVORN_TEST_PCH=ON \
    -DVORN_BUILD_GUI=OFF -DVORN_BUILD_BENCH=OFF "${launcher[@]}" "$@"
}

# The ASan + UBSan build in build-asan/: the core, the unit and integration tests, the simulator,
# vornctl and the fuzz targets with their corpus replays.
#   vorn_build_sanitized fuzz   only the fuzz targets (what scripts/fuzz.sh needs)
#   vorn_build_sanitized all    everything of that build
vorn_build_sanitized() {
  vorn_configure_clang "$VORN_SAN_BUILD" -DVORN_SANITIZE=ON -DVORN_FUZZ=ON
  if [ "${1:-all}" = fuzz ]; then
    cmake --build "$VORN_SAN_BUILD" --parallel "$(nproc)" --target vorn_fuzz_all
  else
    cmake --build "$VORN_SAN_BUILD" --parallel "$(nproc)"
  fi
}

# The ThreadSanitizer build in build-tsan/: the test programs whose code runs threads of its own (the
# simulator, discovery and the fleet's parallel runs, transfers against the simulator's thread).
VORN_TSAN_BUILD=${VORN_TSAN_BUILD:-$VORN_ROOT/build-tsan}
VORN_TSAN_TESTS=(test_sim test_device test_fleet test_integration_device test_integration_fleet
                 test_integration_sim test_integration_transfer)
vorn_build_tsan() {
  vorn_configure_clang "$VORN_TSAN_BUILD" -DVORN_TSAN=ON
  cmake --build "$VORN_TSAN_BUILD" --parallel "$(nproc)" --target "${VORN_TSAN_TESTS[@]}"
}
