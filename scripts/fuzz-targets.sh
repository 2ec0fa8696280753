#!/usr/bin/env bash
# Lists the libFuzzer programs of a fuzz build, one line each:
#   <program> <corpus folder>
# fuzz/fuzz_<x>.cpp keeps its corpus in fuzz/corpus/<x>; a target in
# fuzz/<dir>/ keeps it in fuzz/<dir>/corpus.
#   scripts/fuzz-targets.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: fuzz-targets.sh BUILD_DIR}

find "$build/fuzz" -maxdepth 2 -type f -name 'fuzz_*' -perm -u+x | sort | while read -r fuzzer; do
  name=$(basename "$fuzzer")
  sub=$(dirname "${fuzzer#"$build"/fuzz}")
  if [ "$sub" = "/" ] || [ "$sub" = "." ]; then
    corpus="$root/fuzz/corpus/${name#fuzz_}"
  else
    corpus="$root/fuzz$sub/corpus"
  fi
  echo "$fuzzer $corpus"
done
