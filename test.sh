#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero when any test fails.
# Then replays every fuzz corpus once under AddressSanitizer and UndefinedBehaviorSanitizer (a clang
# build in build-asan/), so an input that once crashed a parser stays fixed. With VORN_SANITIZE=1
# that build also runs the unit and integration tests (what CI does beside the normal run).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
vorn_install_deps
vorn_build
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
(cd "$VORN_BUILD" && ctest --output-on-failure --parallel "$(nproc)" "$@")

vorn_install_sanitizer_deps
# Leaks are reported but the run goes on to the end; undefined behaviour and memory errors stop it.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [ "${VORN_SANITIZE:-0}" = 1 ]; then
  vorn_build_sanitized all
  (cd "$VORN_SAN_BUILD" && ctest --output-on-failure --parallel "$(nproc)" -L 'unit|integration|fuzz')
else
  vorn_build_sanitized fuzz
  (cd "$VORN_SAN_BUILD" && ctest --output-on-failure --parallel "$(nproc)" -L fuzz)
fi
