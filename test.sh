#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero when any test fails.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
vorn_install_deps
vorn_build
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd "$VORN_BUILD"
ctest --output-on-failure --parallel "$(nproc)" "$@"
