#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh [normal|sanitize|fuzz] [targets...] [cmake --build options...]
# Without targets it builds everything of that tree.
# Trees: build/ (normal), build-sanitize/ (ASan+UBSan), build-fuzz/ (clang, libFuzzer).
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-normal}
shift || true
jobs=${TG_JOBS:-$(nproc)}

case "$kind" in
  normal)   dir=build;          flags=() ;;
  sanitize) dir=build-sanitize; flags=(-DTAPEGROVE_SANITIZE=ON -DTAPEGROVE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug) ;;
  fuzz)     dir=build-fuzz;     flags=(-DTAPEGROVE_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac

if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${flags[@]}"
fi
args=()
for arg in "$@"; do
  case "$arg" in
    -*) args+=("$arg") ;;
    *) args+=(--target "$arg") ;;
  esac
done
cmake --build "$dir" -j "$jobs" "${args[@]}"
