#!/usr/bin/env bash
# Installs what is missing, builds, checks the install, and runs every test:
# - build/ (g++, the Dev build run.sh starts): the install check and the GUI tests;
# - build-asan/ (clang with AddressSanitizer and UndefinedBehaviorSanitizer): the unit and
#   integration tests, and one replay of every fuzz corpus, so an input that once crashed a parser
#   stays fixed.
# VORN_TSAN=1 adds the ThreadSanitizer run of the test programs that run threads (build-tsan/).
# Extra arguments go to every ctest run (./test.sh -R Ini). Exits non-zero when anything failed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
vorn_install_deps
vorn_install_sanitizer_deps
vorn_build
# The program as a package installs it (a temporary DESTDIR): quick, and before the tests.
"$VORN_ROOT/scripts/check_install.sh"
vorn_build_sanitized all
[ "${VORN_TSAN:-0}" = 1 ] && vorn_build_tsan

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Leaks are reported but the run goes on to the end; undefined behaviour and memory errors stop it.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
status=0
(cd "$VORN_BUILD" && ctest --output-on-failure --parallel "$(nproc)" "$@") || status=1
(cd "$VORN_SAN_BUILD" && ctest --output-on-failure --parallel "$(nproc)" "$@") || status=1
if [ "${VORN_TSAN:-0}" = 1 ]; then
  for t in "${VORN_TSAN_TESTS[@]}"; do
    echo "== ThreadSanitizer: $t"
    "$VORN_TSAN_BUILD/tests/$t" --gtest_brief=1 || status=1
  done
fi
[ "$status" -eq 0 ] && echo "test.sh: every test passed" || echo "test.sh: some tests failed (see above)" >&2
exit "$status"
