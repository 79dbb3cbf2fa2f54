#!/usr/bin/env bash
# Sets up the machine, builds Tapegrove (the application, its library and its
# helper) and starts it.
#   scripts/run.sh              opens a small demo backup written into build/demo
#   scripts/run.sh IMAGE...     opens your own disc images (and takes the options
#                               "--destino=FOLDER" and "--ableton=FOLDER")
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh
bash scripts/build.sh normal application tapegrove_demo_backup

if [ $# -eq 0 ]; then
  set -- "$(build/testing/tapegrove_demo_backup "$root/build/demo")"
fi
# Relative image paths are the caller's.
cd "$here"
exec "$root/build/ui/tapegrove" "$@"
