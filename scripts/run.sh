#!/usr/bin/env bash
# Sets up the machine, builds everything and starts Tapegrove.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh normal

if [ -x build/ui/tapegrove ]; then
  exec build/ui/tapegrove "$@"
fi
echo "Tapegrove está compilado, mas a janela do aplicativo ainda não existe nesta versão."
