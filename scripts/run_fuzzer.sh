#!/usr/bin/env bash
# Runs a libFuzzer target for a bounded time in a temporary folder, starting
# from a corpus of the seeds in the folder given third (empty without one).
# Exits non-zero when the fuzzer finds a fault.
set -u
fuzzer="$1"
seconds="${2:-60}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
if [ -n "${3:-}" ]; then
  cp "$3"/* "$work/corpus/"
fi
cd "$work"
"$fuzzer" -close_fd_mask=1 -max_len=4096 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 corpus/ 2>fuzz.log
status=$?
tail -n 5 fuzz.log
exit $status
