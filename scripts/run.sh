#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game on the bundled demo data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cd build/game
exec ./vexmoor "$@"
