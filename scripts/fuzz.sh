#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs one of them, or all
# of them side by side, for longer than CI does. Each target keeps its corpus
# in build/fuzz/corpus/<target>/, so every run goes on from what the last one
# found. Logs, the figures of each run and any reproducing input are in
# build/fuzz/logs/.
#
#   scripts/fuzz.sh [-s seconds] [-j targets at once] [-r executions] [target...]
#
# By default every target runs for an hour, four at a time. With -r a target
# stops after that many executions (or the time, whichever comes first).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
seconds=3600
jobs=4
runs=()
while getopts "s:j:r:" option; do
  case "$option" in
    s) seconds="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    r) runs=(-runs="$OPTARG") ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELLMARA_FUZZ=ON -DVELLMARA_TESTS=OFF -DVELLMARA_BENCHMARKS=OFF > /dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$root"/tests/fuzz/*_fuzzer.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi
cmake --build "$build" -j "$jobs" --target write_fuzz_seeds "${targets[@]}"

mkdir -p "$build/logs"
failed=0
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  echo "Fuzzing $target for up to $seconds s; log: $build/logs/$target.log"
  "$root/scripts/run_fuzzer.sh" "$build" "$target" "$seconds" "$build/corpus/$target" "${runs[@]}" \
    > "$build/logs/$target.log" 2>&1 &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

for target in "${targets[@]}"; do
  grep -E '^== ' "$build/logs/$target.log" | grep -v 'Reproducing\|Replay' || true
  grep -E '^#[0-9]+[[:space:]]+DONE' "$build/logs/$target.log" || true
done
exit $failed
