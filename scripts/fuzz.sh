#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (only they and what they link) and
# runs them one after another within one total time budget, shared equally.
#   scripts/fuzz.sh [total seconds, default $FUZZ_TOTAL_SECONDS or 180]
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-${FUZZ_TOTAL_SECONDS:-180}}

bash scripts/setup.sh
bash scripts/build.sh fuzz all_fuzzers

targets=()
for target in build-fuzz/fuzzers/*; do
  [ -f "$target" ] && [ -x "$target" ] && targets+=("$target")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in build-fuzz/fuzzers" >&2
  exit 1
fi
seconds=$((total / ${#targets[@]}))
[ "$seconds" -ge 1 ] || seconds=1
echo "fuzzing ${#targets[@]} targets, ${seconds}s each (${total}s in all)"

export QT_QPA_PLATFORM=offscreen
status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name (${seconds}s)"
  if ! "$target" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=0 >"build-fuzz/$name.log" 2>&1; then
    tail -n 60 "build-fuzz/$name.log"
    status=1
  fi
done
exit $status
