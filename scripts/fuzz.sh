#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) in build-asan/ and runs them.
#   scripts/fuzz.sh                  every target, 60 seconds each, one after another
#   scripts/fuzz.sh TARGET [SECONDS] one target (ini_file, wire_parser, ...; see fuzz/targets/)
#   scripts/fuzz.sh all SECONDS      every target for SECONDS each
# New inputs that add coverage go to build-asan/fuzz/corpus-<target>/ (the seeds in fuzz/corpus/ stay
# as committed); a crash leaves its input in build-asan/fuzz/findings/<target>/. Add a fixed crash's
# input to fuzz/corpus/<target>/ so ./test.sh replays it from then on. FUZZ_JOBS=N runs N targets
# at once.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

target=${1:-all}
seconds=${2:-60}
vorn_install_sanitizer_deps
vorn_build_sanitized fuzz

out="$VORN_SAN_BUILD/fuzz"
targets=()
if [ "$target" = all ]; then
  for f in "$VORN_ROOT"/fuzz/targets/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
else
  [ -f "$VORN_ROOT/fuzz/targets/$target.cpp" ] || { echo "no fuzz target $target" >&2; exit 2; }
  targets=("$target")
fi

run_one() {
  local t=$1
  mkdir -p "$out/corpus-$t" "$out/findings/$t"
  echo "== $t: $seconds s"
  "$out/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$out/findings/$t/" "$out/corpus-$t" "$VORN_ROOT/fuzz/corpus/$t" \
    >"$out/findings/$t.log" 2>&1 || { echo "!! $t found something: see $out/findings/$t/ and $t.log"; touch "$out/findings/$t.failed"; return 1; }
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$out/findings/$t.log" | tail -2
}

jobs=${FUZZ_JOBS:-1}
for t in "${targets[@]}"; do rm -f "$out/findings/$t.failed"; done
for t in "${targets[@]}"; do
  run_one "$t" &
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
done
wait
for t in "${targets[@]}"; do [ ! -e "$out/findings/$t.failed" ] || exit 1; done
