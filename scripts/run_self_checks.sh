#!/usr/bin/env bash
# Runs a program's "--test" self-checks in a temporary folder (they write
# "test_results.txt" there) and shows the report.
set -u
program="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/xdg"
cd "$work"
HOME="$work/home" XDG_DATA_HOME="$work/xdg" "$program" --test
status=$?
[ -f test_results.txt ] && cat test_results.txt
exit $status
