#!/usr/bin/env bash
# Builds the Debian package (build-release/vorn-utility_<version>_<arch>.deb, programs stripped) and checks
# it: Debian file name, section, stripped programs, dependencies read from
# the shared libraries, the files a user needs, and that apt can resolve it on this system.
set -euo pipefail
# The package is built optimised, in a folder of its own, without the tests.
VORN_BUILD=${VORN_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-release}
VORN_BUILD_TYPE=RelWithDebInfo
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
VORN_PACKAGES+=(dpkg-dev binutils)
vorn_install_deps
vorn_build -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF

cd "$VORN_BUILD"
rm -f vorn-utility_*.deb
cpack -G DEB >cpack.log || { cat cpack.log >&2; exit 1; }
deb="$(ls vorn-utility_*_"$(dpkg --print-architecture)".deb)"
echo "Package: $VORN_BUILD/$deb ($(du -h "$deb" | cut -f1))"

failures=0
fail() { echo "package check: $*" >&2; failures=$((failures + 1)); }

info="$(dpkg-deb -I "$deb")"
grep -q '^ Section: utils$' <<<"$info" || fail "section is not utils"
grep -q '^ Depends: .*libqt6widgets6' <<<"$info" || fail "no dependencies read from the shared libraries"
grep -q '^ Depends: .*qt6-qpa-plugins' <<<"$info" || fail "no dependency on the Qt platform plugins"
grep -q '^  The package holds' <<<"$info" || fail "no long description"

contents="$(dpkg-deb -c "$deb")"
for f in ./usr/bin/vorn-utility ./usr/bin/vornctl ./usr/bin/vorn-printer-sim \
         ./usr/share/applications/vorn-utility.desktop ./usr/share/man/man1/vornctl.1.gz \
         ./usr/share/metainfo/vorn-utility.metainfo.xml ./usr/lib/udev/rules.d/60-vorn-printers.rules \
         ./usr/share/vorn-utility/files/Option.ini ./usr/share/bash-completion/completions/vornctl; do
  grep -q " $f\$" <<<"$contents" || fail "$f is not in the package"
done

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for prog in "$unpacked"/usr/bin/*; do
  readelf -S "$prog" | grep -q '\.debug_info' && fail "$(basename "$prog") is not stripped"
done

# apt resolves the package's dependencies from this system's repositories (a dry run: nothing is
# installed).
if apt-get install -s "./$deb" >apt-simulate.log 2>&1; then
  echo "apt: the package installs on this system ($(grep -c '^Inst ' apt-simulate.log) packages to install)"
else
  cat apt-simulate.log >&2
  fail "apt cannot install the package"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package check: passed"
