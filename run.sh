#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vorn Utility.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
vorn_install_deps
vorn_build
exec "$VORN_BUILD/bin/vorn-utility" "$@"
