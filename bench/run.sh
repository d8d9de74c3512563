#!/usr/bin/env bash
# Builds every benchmark program optimised in build-bench/ (or $VORN_BUILD_DIR) and runs them one
# after the other.
# Extra arguments go to each program, e.g. bench/run.sh --benchmark_filter=Ini
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORN_BUILD_DIR:-$root/build-bench}
jobs=${VORN_JOBS:-2}

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF
fi

targets=()
for src in "$root"/bench/*.cpp; do
    [ -e "$src" ] || continue
    targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
    echo "no benchmark programs in $root/bench" >&2
    exit 0
fi
# Re-run the configure step so benchmark files added since the last build are picked up.
cmake "$build" >/dev/null
# gui_start times vornctl to its first byte sent.
cmake --build "$build" --target "${targets[@]}" vornctl -j"$jobs"

status=0
for name in "${targets[@]}"; do
    prog="$build/bench/$name"
    echo "== $name"
    "$prog" "$@" || { echo "benchmark $name failed" >&2; status=1; }
done
exit $status
