#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the optimised
# build, then a clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer that also runs each fuzz target briefly (it
# compiles while the optimised build's tests run). Ends with
# the wall time and the processor time of each stage.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

# The processor time, in clock ticks, of every process a shell (this one,
# or the one whose pid is given) has waited for, and of theirs: fields 16
# and 17 of /proc/<pid>/stat.
children_ticks() {
  local fields
  read -r -a fields </proc/"${1:-$$}"/stat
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
# the command's status. A command whose work ran in processes this shell
# does not wait for adds their ticks to borrowed_ticks.
borrowed_ticks=0
stage() {
  local name=$1 status=0
  shift
  local start=${STAGE_START:-$SECONDS} ticks
  ticks=$(children_ticks)
  borrowed_ticks=0
  "$@" || status=$?
  local cpu=$((($(children_ticks) - ticks + borrowed_ticks) / $(getconf CLK_TCK)))
  local line
  line=$(printf '%-28s %9s %9s' "$name" "$(minutes $((SECONDS - start)))" "$(minutes $cpu)")
  [ $status -eq 0 ] || line+="  (failed)"
  report+=("$line")
  return $status
}

unit_tests() { (cd "$1" && ctest --output-on-failure -j"$jobs" -LE e2e); }
# The end-to-end runs wait on what the real program reports, so they share
# the machine among themselves (those played with keys and the mouse in
# real time keep it to themselves); they come after the other tests.
e2e_tests() { (cd "$1" && ctest --output-on-failure -j"$jobs" -L e2e); }

status=0

# The optimised build keeps line tables only: the same code, without the
# variables' locations, which nearly double the engine's compile time.
stage "gcc build" scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DVEXMOOR_WERROR=ON

# The sanitizer build takes what the optimised build's tests leave of the
# machine meanwhile, at the lowest priority, so that the programs the
# end-to-end runs watch keep their pace; its output is shown once they are
# over. It is started twice removed, so that its processor time ends up in
# its own stage's line rather than in that of the stage running when it
# ends; it leaves its status and ticks in a file. Its engine is optimised a
# little (-O1, with line tables for the reports): unoptimised, building a
# level's path grid alone took most of its unit tests' time; asserts stay
# on.
asan_log=$(mktemp)
asan_done=$(mktemp)
asan_start=$SECONDS
( (
  rc=0
  CC=clang-14 CXX=clang++-14 nice -n 19 scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DVEXMOOR_WERROR=ON \
    -DVEXMOOR_SANITIZE=ON -DVEXMOOR_FUZZ=ON -DVEXMOOR_BENCH=OFF >"$asan_log" 2>&1 || rc=$?
  me=$BASHPID
  echo "$rc $(children_ticks "$me")" >"$asan_done.part" && mv "$asan_done.part" "$asan_done"
) & )
stage "gcc tests" unit_tests build || status=1
stage "gcc end-to-end" e2e_tests build || status=1

asan_built() {
  while [ ! -s "$asan_done" ]; do sleep 2; done
  local rc ticks
  read -r rc ticks <"$asan_done"
  if [ "$rc" -eq 0 ]; then tail -n 5 "$asan_log"; else cat "$asan_log"; fi
  rm -f "$asan_log" "$asan_done"
  borrowed_ticks=$ticks
  return "$rc"
}
STAGE_START=$asan_start stage "clang ASan+UBSan build" asan_built
stage "clang ASan+UBSan tests" unit_tests build-asan || status=1
stage "clang ASan+UBSan end-to-end" e2e_tests build-asan || status=1
exit $status
