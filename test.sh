#!/usr/bin/env bash
# Installs what is missing, builds, checks the install, and runs every test. Exits non-zero when
# the install check or any test fails.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
vorn_install_deps
vorn_build
# The program as a package installs it (a temporary DESTDIR): quick, and before the tests so that
# ctest's summary stays the last word.
"$VORN_ROOT/scripts/check_install.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd "$VORN_BUILD"
ctest --output-on-failure --parallel "$(nproc)" "$@"
