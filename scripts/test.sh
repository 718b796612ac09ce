#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised
# build, then a clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer that also runs each fuzz target briefly.
# Ends with the wall time and the processor time of each stage.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

# The processor time, in clock ticks, of every process this shell has
# waited for (and of theirs): fields 16 and 17 of /proc/<pid>/stat.
children_ticks() {
  local fields
  read -r -a fields </proc/$$/stat
  echo $((fields[15] + fields[16]))
}

minutes() {
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

report=()
report_stages() {
  [ ${#report[@]} -gt 0 ] || return 0
  # A failed fuzz target's report again, near the end of a long log.
  local failed
  for failed in build*/fuzz/failed-*.txt; do
    [ -f "$failed" ] || continue
    echo
    if [ "$(wc -l <"$failed")" -gt 100 ]; then
      head -n 70 "$failed"
      echo "..."
      tail -n 20 "$failed"
    else
      cat "$failed"
    fi
  done
  echo
  printf '%-28s %9s %9s\n' "Stage" "wall" "CPU"
  printf '%s\n' "${report[@]}"
  printf '%-28s %9s\n' "total" "$(minutes $SECONDS)"
}
trap report_stages EXIT

# stage <name> <command...>: runs a stage and notes its times; answers
# the command's status.
stage() {
  local name=$1 status=0
  shift
  local start=$SECONDS ticks
  ticks=$(children_ticks)
  "$@" || status=$?
  local cpu=$((($(children_ticks) - ticks) / $(getconf CLK_TCK)))
  local line
  line=$(printf '%-28s %9s %9s' "$name" "$(minutes $((SECONDS - start)))" "$(minutes $cpu)")
  [ $status -eq 0 ] || line+="  (failed)"
  report+=("$line")
  return $status
}

unit_tests() { (cd "$1" && ctest --output-on-failure -j"$jobs" -LE e2e); }
# The end-to-end runs watch the real program by the clock, so they run on
# their own after the rest, not beside the fuzzers and the other tests.
e2e_tests() { (cd "$1" && ctest --output-on-failure -L e2e); }

# build_and_test <label> <folder> <cmake options...>: a failing test stage
# still lets the other run; either ends the script after both.
build_and_test() {
  local label=$1 dir=$2 status=0
  shift 2
  stage "$label build" scripts/build.sh "$dir" "$@"
  stage "$label tests" unit_tests "$dir" || status=1
  stage "$label end-to-end" e2e_tests "$dir" || status=1
  return $status
}

# The optimised build keeps line tables only: the same code, without the
# variables' locations, which nearly double the engine's compile time.
build_and_test "gcc" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DVEXMOOR_WERROR=ON

CC=clang-14 CXX=clang++-14 build_and_test "clang ASan+UBSan" build-asan -DCMAKE_BUILD_TYPE=Debug \
  -DVEXMOOR_WERROR=ON -DVEXMOOR_SANITIZE=ON -DVEXMOOR_FUZZ=ON -DVEXMOOR_BENCH=OFF
