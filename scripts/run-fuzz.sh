#!/usr/bin/env bash
# Runs one libFuzzer target over its seed corpus for a few seconds:
# run-fuzz.sh <target> <seed folder> [seconds]
# New inputs go to a scratch folder, so the seeds in the repo stay as they are.
set -euo pipefail
target=$1
seeds=$2
seconds=${3:-5}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$seeds"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
  "$scratch" "$seeds"
