#!/usr/bin/env bash
# Runs one libFuzzer target over its seed corpus for a few seconds:
# run-fuzz.sh <target> <seed folder> [seconds]
# New inputs go to a scratch folder, so the seeds in the repo stay as they are.
#
# The search's progress lines are left out of what it prints. A failure
# ends with libFuzzer's report (the error, its stack, the summary) and the
# input that caused it in base64, so that a log cut to its head and tail
# still shows what broke; the report is also kept beside the crashing input
# in the working folder as failed-<target>.txt, for the test command to
# repeat at its end.
set -euo pipefail
target=$1
seeds=$2
seconds=${3:-5}
name=$(basename "$target")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$seeds" "$scratch/corpus"
rm -f "failed-$name.txt"

status=0
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
  "$scratch/corpus" "$seeds" >"$scratch/log" 2>&1 || status=$?

if [ $status -eq 0 ]; then
  grep -E '^INFO: Seed:|^Done ' "$scratch/log" || true
  exit 0
fi

# The report begins at the sanitizer's or libFuzzer's first error line;
# before it, libFuzzer's progress lines ("#1234  NEW  cov: ...") and their
# notes say little.
progress='^#[0-9]+[[:space:]]|^[[:space:]]+NEW_FUNC'
start=$(grep -n -m1 -E 'ERROR:|runtime error:|^ALARM:|Tracer caught|LeakSanitizer' "$scratch/log" | cut -d: -f1 || true)
start=${start:-1}
head -n $((start - 1)) "$scratch/log" | grep -v -E "$progress" | head -n 40 || true
{
  echo "---- $name failed (exit code $status) ----"
  grep -E '^INFO: Seed:' "$scratch/log" || true
  # AddressSanitizer's map of the shadow memory and its legend left out.
  report=$(tail -n +"$start" "$scratch/log" | grep -v -E "$progress" |
    sed -E '/^Shadow bytes around/,/^  Right alloca redzone/d' || true)
  if [ "$(wc -l <<<"$report")" -gt 200 ]; then
    head -n 150 <<<"$report"
    echo "..."
    tail -n 40 <<<"$report"
  else
    echo "$report"
  fi
  unit=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$scratch/log" | tail -n 1)
  if [ -n "$unit" ] && [ -f "$unit" ] && [ "$(stat -c %s "$unit")" -le 8192 ]; then
    echo "The input, in base64 (base64 -d > input, then $name input):"
    base64 -w 100 "$unit"
  fi
} | tee "failed-$name.txt"
exit $status
