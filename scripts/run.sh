#!/usr/bin/env bash
# Sets up the machine, builds Tapegrove (the application, its library and its
# helper) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh normal application

if [ -x build/ui/tapegrove ]; then
  exec build/ui/tapegrove "$@"
fi
echo "Tapegrove está compilado, mas a janela do aplicativo ainda não existe nesta versão."
