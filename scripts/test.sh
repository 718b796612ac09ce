#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised
# build, then a clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer that also runs each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

# The end-to-end runs watch the real program by the clock, so they run on
# their own after the rest, not beside the fuzzers and the other tests.
run_tests() {
  local status=0
  (cd "$1" && ctest --output-on-failure -j"$jobs" -LE e2e) || status=1
  (cd "$1" && ctest --output-on-failure -L e2e) || status=1
  return $status
}

scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMOOR_WERROR=ON
run_tests build

CC=clang-14 CXX=clang++-14 scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DVEXMOOR_WERROR=ON \
  -DVEXMOOR_SANITIZE=ON -DVEXMOOR_FUZZ=ON -DVEXMOOR_BENCH=OFF
run_tests build-asan
