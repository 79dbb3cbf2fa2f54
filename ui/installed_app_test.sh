#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed
# application offscreen: it must load (libtakecodec through its run path, no
# LD_LIBRARY_PATH) and keep running until it is stopped.
#   installed_app_test.sh <build folder>
set -euo pipefail
build=$1

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/libexec/tapegrove/discreader" || { echo "FAIL: no installed discreader" >&2; exit 1; }

status=0
env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/tapegrove" 2>"$prefix/stderr" || status=$?
# timeout's 124: it was still running after 3 s.
if [ "$status" -ne 124 ]; then
  echo "FAIL: the installed application ended with status $status" >&2
  cat "$prefix/stderr" >&2
  exit 1
fi
if grep -q "error while loading shared libraries" "$prefix/stderr"; then
  cat "$prefix/stderr" >&2
  exit 1
fi
echo "the installed application starts"
