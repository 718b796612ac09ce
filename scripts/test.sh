#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised
# build, then a clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer that also runs each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMOOR_WERROR=ON
(cd build && ctest --output-on-failure -j"$jobs")

CC=clang-14 CXX=clang++-14 scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DVEXMOOR_WERROR=ON \
  -DVEXMOOR_SANITIZE=ON -DVEXMOOR_FUZZ=ON -DVEXMOOR_BENCH=OFF
(cd build-asan && ctest --output-on-failure -j"$jobs")
