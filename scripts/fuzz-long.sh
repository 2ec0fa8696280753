#!/usr/bin/env bash
# Long fuzz runs (not part of CI): every fuzz target for 10 million
# executions or a time limit, whichever comes first, two targets at a time.
# Each target starts from its stored corpus; what it adds is minimised
# (only inputs that reach new code are kept) and written back into the
# repository's corpus, ready to be committed. Crashes, leaks and time-outs
# are kept in build/fuzz-long/findings/ and listed in the summary.
#   scripts/fuzz-long.sh                 10 minutes a target
#   scripts/fuzz-long.sh 300             5 minutes a target
#   JOBS=1 RUNS=1000000 scripts/fuzz-long.sh 60
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-600}
runs=${RUNS:-10000000}
jobs=${JOBS:-2}
build=build/fuzz
out=build/fuzz-long

scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVANE_BUILD_FUZZERS=ON -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

rm -rf "$out"
mkdir -p "$out/findings" "$out/logs" "$out/work"

# run_target PROGRAM CORPUS: one long run, then the merge back into CORPUS.
run_target() {
  local fuzzer=$1 corpus=$2 name work log before after
  name=$(basename "$fuzzer")
  work="$out/work/$name"
  log="$out/logs/$name.log"
  mkdir -p "$work" "$corpus"
  cp -r "$corpus"/. "$work"/
  before=$(find "$corpus" -type f | wc -l)
  # A finding ends libFuzzer with a non-zero status; the summary reports it.
  "$fuzzer" -runs="$runs" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$out/findings/$name-" "$work" >"$log" 2>&1 || true
  "$fuzzer" -merge=1 "$corpus" "$work" >"$out/logs/$name.merge.log" 2>&1
  after=$(find "$corpus" -type f | wc -l)
  printf '%s %s %s %s\n' "$name" "$before" "$after" \
    "$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)" \
    >"$out/logs/$name.summary"
}

running=0
while read -r fuzzer corpus; do
  echo "-- $(basename "$fuzzer")"
  run_target "$fuzzer" "$corpus" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done < <(scripts/fuzz-targets.sh "$build")
wait

echo
printf '%-28s %14s %8s %8s %s\n' target executions corpus grown findings
status=0
for summary in "$out"/logs/*.summary; do
  read -r name before after executions <"$summary"
  findings=$(find "$out/findings" -name "$name-*" -type f | wc -l)
  [ "$findings" -gt 0 ] && status=1
  printf '%-28s %14s %8s %8s %s\n' "$name" "$executions" "$before" "+$((after - before))" "$findings"
done
echo "Findings (if any) are in $root/$out/findings; the grown corpora are in fuzz/ (git status shows them)."
exit "$status"
