#!/usr/bin/env bash
# Runs one libFuzzer target of a fuzz build for a bounded time, starting from
# its seeds (the files in tests/fuzz/seeds/<target>/ and those that the
# build's write_fuzz_seeds makes), with its dictionary when it has one.
# A crash, leak, time-out or over-sized allocation makes it exit non-zero and
# print the reproducing input in base64; the log's end and the figures of the
# run (executions, coverage) are printed either way.
#
#   run_fuzzer.sh <fuzz build> <target> <seconds> [corpus folder] [libFuzzer options...]
#
# New inputs go to the corpus folder when one is given (so that longer runs
# build on each other), else to a temporary one. Inputs that failed are kept
# in <fuzz build>/findings/<target>/ and replayed first by the next run, which
# fails while any of them still does: a run repeated after a finding does not
# pass by luck. To replay one by hand:
#   <fuzz build>/tests/fuzz/<target> -close_fd_mask=1 <file>
set -u
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
target="$2"
seconds="$3"
shift 3
corpus=""
if [ $# -gt 0 ]; then
  mkdir -p "$1"
  corpus="$(cd "$1" && pwd)"
  shift
fi

fuzzer="$build/tests/fuzz/$target"
findings="$build/findings/$target"
# A folder in memory where there is one: several readers take their input
# from a file, written anew for every execution.
work="$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/run" "$work/artifacts"
[ -n "$corpus" ] || corpus="$work/corpus"
mkdir -p "$corpus"
"$build/tests/fuzz/write_fuzz_seeds" "$work/seeds" || exit 2
seeds=()
for folder in "$work/seeds/$target" "$root/tests/fuzz/seeds/$target"; do
  [ -d "$folder" ] && seeds+=("$folder")
done
if [ ${#seeds[@]} -eq 0 ]; then
  echo "$target has no seeds" >&2
  exit 2
fi
limits=(-close_fd_mask=1 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512)
options=("${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/artifacts/")
dictionary="$root/tests/fuzz/dictionaries/$target.dict"
[ -f "$dictionary" ] && options+=(-dict="$dictionary")

# Reports go to standard output, which -close_fd_mask=1 silences.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export VELLMARA_NONINTERACTIVE=1
launcher=()
if [ -z "${DISPLAY:-}" ] && command -v Xvfb > /dev/null; then
  # The sprite-sheet target uploads its texture through a real window.
  launcher=("$root/scripts/with_display.sh")
fi

print_input() {
  echo "== Reproducing input $(basename "$1") ($(stat -c %s "$1") bytes), base64:"
  base64 "$1"
  echo "== Replay: echo '<base64 above>' | base64 -d > input && $fuzzer -close_fd_mask=1 input"
}

cd "$work/run"
if [ -d "$findings" ]; then
  still_failing=0
  for input in "$findings"/*; do
    [ -f "$input" ] || continue
    if ! "${launcher[@]}" "$fuzzer" "${limits[@]}" "$input" > "$work/replay.log" 2>&1; then
      echo "== $target still fails on an input of an earlier run; the end of its log:"
      tail -n 60 "$work/replay.log"
      print_input "$input"
      still_failing=1
    fi
  done
  [ $still_failing -eq 0 ] || exit 1
  rm -rf "$findings"
fi

"${launcher[@]}" "$fuzzer" "${options[@]}" "$@" "$corpus" "${seeds[@]}" > "$work/fuzz.log" 2>&1
status=$?
if [ $status -ne 0 ]; then
  echo "== $target failed (exit $status); the end of its log:"
  tail -n 80 "$work/fuzz.log"
  mkdir -p "$findings"
  for input in "$work/artifacts"/*; do
    [ -f "$input" ] || continue
    print_input "$input"
    cp "$input" "$findings/"
  done
else
  tail -n 4 "$work/fuzz.log"
fi
echo "== $target: $(grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/fuzz.log" | tr '\n' ' ')"
grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)' "$work/fuzz.log" | tail -n 2
exit $status
