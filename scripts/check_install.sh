#!/usr/bin/env bash
# Installs the build as the package does (prefix /usr, programs stripped) into a temporary folder and
# checks what a user gets: the programs run from there and find their installed data, the manual
# pages, completion, desktop entry, icons and metainfo are in place, and the desktop entry and the
# metainfo pass their validators when those are installed. Takes a few seconds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
root="$stage/root"
failures=0
fail() {
  echo "install check: $*" >&2
  failures=$((failures + 1))
}

DESTDIR="$root" cmake --install "$VORN_BUILD" --prefix /usr --strip >"$stage/install.log" ||
  { cat "$stage/install.log" >&2; echo "install check: cmake --install failed" >&2; exit 1; }

# What a run may write goes to private folders, never to the user's.
export HOME="$stage/home" XDG_DATA_HOME="$stage/xdg/data" XDG_CONFIG_HOME="$stage/xdg/config" \
       XDG_CACHE_HOME="$stage/xdg/cache" LC_ALL=C
mkdir -p "$HOME"

usr="$root/usr"
expected=(
  bin/vornctl bin/vorn-printer-sim
  share/vorn-utility/files/Option.ini share/vorn-utility/files/UtilityForLabelLanguage.ini
  share/vorn-utility/sim/demo.json
  lib/udev/rules.d/60-vorn-printers.rules
  share/man/man1/vornctl.1.gz share/man/man1/vorn-printer-sim.1.gz
  share/bash-completion/completions/vornctl share/zsh/vendor-completions/_vornctl
)
if [ -x "$VORN_BUILD/bin/vorn-utility" ]; then
  expected+=(
    bin/vorn-utility share/man/man1/vorn-utility.1.gz
    share/applications/vorn-utility.desktop share/metainfo/vorn-utility.metainfo.xml
    share/icons/hicolor/scalable/apps/vorn-utility.svg share/icons/hicolor/48x48/apps/vorn-utility.png
    share/icons/hicolor/256x256/apps/vorn-utility.png share/vorn-utility/icons/vorn-utility.png
  )
fi
for f in "${expected[@]}"; do
  [ -e "$usr/$f" ] || fail "missing /usr/$f"
done
# Notes for developers stay in the source tree.
for f in share/vorn-utility/files/README.md share/vorn-utility/files/.keep; do
  [ ! -e "$usr/$f" ] || fail "/usr/$f is installed"
done

# Stripped programs: no debug sections, and every shared library they need is found.
for prog in "$usr"/bin/*; do
  if command -v readelf >/dev/null && readelf -S "$prog" | grep -q '\.debug_info'; then
    fail "$(basename "$prog") still has its debug information"
  fi
  if ldd "$prog" | grep -q 'not found'; then
    fail "$(basename "$prog") needs a library that is not there: $(ldd "$prog" | grep 'not found')"
  fi
done

# The installed vornctl runs and reads the installed data folder (share/vorn-utility/files beside
# bin/), not the build tree.
"$usr/bin/vornctl" --help >"$stage/help.txt" || fail "vornctl --help failed"
grep -q '^Exit codes:' "$stage/help.txt" || fail "vornctl --help has no exit codes"
"$usr/bin/vornctl" --version | grep -q "vornctl " || fail "vornctl --version failed"
printf '\r\nDulo-330|NET|NET,127.0.0.1:9|installed list|0\r\n' >"$usr/share/vorn-utility/files/PrinterList.txt"
if out="$("$usr/bin/vornctl" --lang 1033 printers)"; then
  grep -q $'^1\tDulo-330\tNET\tNET,127.0.0.1:9\tinstalled list' <<<"$out" ||
    fail "vornctl printers did not list the installed printer list: $out"
  grep -q 'Printer' <<<"$out" || fail "vornctl printers shows no language text: $out"
else
  fail "vornctl printers failed"
fi
# The installed data folder belongs to the package: a run (as root here in CI) reads the shipped list
# through the user's own copy and writes nothing beside it.
[ -f "$XDG_DATA_HOME/vorn-utility/PrinterList.txt" ] ||
  fail "vornctl printers did not use a user copy of the installed printer list"
[ -z "$(find "$usr/share/vorn-utility" -newer "$usr/share/vorn-utility/files/PrinterList.txt" -print -quit)" ] ||
  fail "a run wrote into the installed data folder: $(find "$usr/share/vorn-utility" -newer "$usr/share/vorn-utility/files/PrinterList.txt")"
"$usr/bin/vorn-printer-sim" --help 2>&1 | grep -q -- '--profile' || fail "vorn-printer-sim --help failed"

# man finds the pages by name below the installed prefix.
if command -v man >/dev/null; then
  for page in vornctl vorn-printer-sim; do
    MANPATH="$usr/share/man" man -w "$page" >/dev/null 2>&1 || fail "man does not find $page"
  done
fi

if [ -x "$usr/bin/vorn-utility" ]; then
  # The menu entry starts a program that exists; the window program starts and keeps running.
  exec_line="$(grep '^Exec=' "$usr/share/applications/vorn-utility.desktop" | cut -d= -f2 | cut -d' ' -f1)"
  [ -x "$usr/bin/$exec_line" ] || fail "the desktop entry starts $exec_line, which is not installed"
  # It finds the installed data: its start makes the user's copy of the installed printer list.
  rm -f "$XDG_DATA_HOME/vorn-utility/PrinterList.txt"
  rc=0
  QT_QPA_PLATFORM=offscreen timeout 3 "$usr/bin/vorn-utility" -EN >"$stage/gui.log" 2>&1 || rc=$?
  [ "$rc" -eq 124 ] || { cat "$stage/gui.log" >&2; fail "vorn-utility ended at start-up (exit $rc)"; }
  grep -q 'installed list' "$XDG_DATA_HOME/vorn-utility/PrinterList.txt" 2>/dev/null ||
    fail "vorn-utility did not start from the installed data folder (no user copy of its printer list)"

  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$usr/share/applications/vorn-utility.desktop" || fail "desktop entry invalid"
  else
    echo "install check: desktop-file-validate not installed; desktop entry not validated"
  fi
  if command -v appstreamcli >/dev/null; then
    # The component id is the desktop file's name, which predates reverse-DNS ids; everything else
    # must pass.
    appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info \
      "$usr/share/metainfo/vorn-utility.metainfo.xml" >"$stage/appstream.log" 2>&1 ||
      { cat "$stage/appstream.log" >&2; fail "metainfo invalid"; }
  else
    echo "install check: appstreamcli not installed; metainfo not validated"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "install check: $failures problem(s)" >&2
  exit 1
fi
echo "install check: passed (installed into a temporary DESTDIR with prefix /usr)"
