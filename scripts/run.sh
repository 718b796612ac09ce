#!/usr/bin/env bash
# Installs what is missing, builds the game alone (no tests, no benchmarks),
# and starts it on the bundled demo data. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
echo "Building the game; build/game/Data is copied afresh from data/ (edit data/, not build/game/Data)"
cmake --build build --target vexmoor gamedata
cd build/game
exec ./vexmoor "$@"
