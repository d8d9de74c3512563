#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vorn Utility on a demo printer: the printer simulator
# with the demo profile on a free TCP port of 127.0.0.1, and the program on a demo files folder
# (build/demo-files) whose printer list points at it. The simulator stops when the program closes.
#
# Running build/bin/vorn-utility directly uses the real files folder beside it, the user's own
# settings and real printers.
# The program reads its files folder from VORN_FILES_DIR when that is set (see src/gui/main.cpp);
# arguments given here (e.g. -EN, -Factory) are passed on to the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
vorn_install_deps
vorn_note_optional
vorn_build

bin="$VORN_BUILD/bin"
demo_files="$VORN_BUILD/demo-files"
sim_out="$(mktemp)"
sim_pid=""

cleanup() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -f "$sim_out"
}
trap cleanup EXIT INT TERM

"$bin/vorn-printer-sim" --tcp 127.0.0.1:0 --profile "$VORN_ROOT/data/sim/demo.json" >"$sim_out" &
sim_pid=$!

# The first line the simulator prints is the port it listens on.
port=""
for _ in $(seq 1 100); do
  port="$(head -n 1 "$sim_out" 2>/dev/null | tr -dc '0-9')"
  [ -n "$port" ] && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "The printer simulator did not start." >&2; exit 1; }
  sleep 0.05
done
[ -n "$port" ] || { echo "The printer simulator did not report its port." >&2; exit 1; }

# A fresh copy of the staged files folder, so the demo never touches the real printer list.
rm -rf "$demo_files"
cp -r "$bin/files" "$demo_files"
printf '\r\nDulo-330|NET|NET,127.0.0.1:%s|demo printer (simulator)|0\r\n' "$port" >"$demo_files/PrinterList.txt"

# The demo keeps its own settings (language choice, window place, logs) in build/demo-home, so
# trying things in the demo never changes the installed program's settings.
demo_home="$VORN_BUILD/demo-home"
mkdir -p "$demo_home/config" "$demo_home/data" "$demo_home/cache"
chmod 700 "$demo_home"

echo "Demo printer Dulo-330 on 127.0.0.1:$port (simulator pid $sim_pid); demo settings in $demo_home"
XDG_CONFIG_HOME="$demo_home/config" XDG_DATA_HOME="$demo_home/data" XDG_CACHE_HOME="$demo_home/cache" \
  VORN_FILES_DIR="$demo_files" "$bin/vorn-utility" "$@"
