#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test once: the GoogleTest suites
# and the programs' "--test" self-checks, the GL tests (each test on a virtual
# display of its own, side by side), and a bounded run of every fuzz target
# from its seeds. Every stage runs even when an earlier one failed; the time
# each took and the fuzz executions are printed at the end.
#
# A compiler cache is used when the machine has one (ccache); none is needed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/test"
fuzz_build="$root/build/fuzz"
jobs="$(nproc)"

stage_names=()
stage_seconds=()
failed_stages=()
print_stage_times() {
  echo
  echo "Time each stage took:"
  local index total=0
  for index in "${!stage_names[@]}"; do
    printf '  %-16s %5d s\n' "${stage_names[$index]}" "${stage_seconds[$index]}"
    total=$((total + stage_seconds[index]))
  done
  printf '  %-16s %5d s (%s cores)\n' "all" "$total" "$jobs"
  if [ ${#failed_stages[@]} -gt 0 ]; then
    echo "Failed: ${failed_stages[*]}"
  fi
}
trap print_stage_times EXIT

# Runs a stage and notes its time; a stage that fails is noted and the rest
# still run, so one run shows every failure.
stage() {
  local name="$1"
  shift
  local start=$SECONDS status=0
  echo "== $name"
  "$@" || status=$?
  stage_names+=("$name")
  stage_seconds+=($((SECONDS - start)))
  if [ $status -ne 0 ]; then
    failed_stages+=("$name")
  fi
  return 0
}

launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# A fuzz target runs from its seeds for a minute, half that on a small machine.
fuzz_seconds=60
[ "$jobs" -le 2 ] && fuzz_seconds=30

build_fuzz_targets() {
  # The fuzz targets need clang's libFuzzer: a build of their own.
  # Line tables are all a crash report needs, and much cheaper to make.
  CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DVELLMARA_FUZZ=ON -DVELLMARA_TESTS=OFF -DVELLMARA_BENCHMARKS=OFF "${launcher[@]}" &&
    cmake --build "$fuzz_build" -j "$jobs" --target vellmara_fuzz_targets
}

# The benchmarks measure a Release build and no test runs them, so the
# sanitizer build leaves them out; line tables (-g1) are enough for the
# sanitizers' reports and halve the size of what is linked.
build_tests() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLMARA_SANITIZE=ON \
    -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DVELLMARA_BENCHMARKS=OFF \
    -DVELLMARA_FUZZ_BUILD="$fuzz_build" -DVELLMARA_FUZZ_SECONDS="$fuzz_seconds" "${launcher[@]}" &&
    cmake --build "$build" -j "$jobs"
}

run_tests=(ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$jobs")

# Sums the executions of every fuzz target in the last test run's log.
print_fuzz_executions() {
  local log="$build/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || return 0
  # run_fuzzer.sh ends with "== <target>: ... stat::number_of_executed_units: N ...".
  awk '/^== [a-z_]+_fuzzer: / && match($0, /stat::number_of_executed_units: [0-9]+/) {
         total += substr($0, RSTART + 31, RLENGTH - 31); targets++ }
       END { printf "Fuzz executions: %d in %d targets\n", total, targets }' "$log"
}

stage install "$root/scripts/install_dependencies.sh"
if [ ${#failed_stages[@]} -gt 0 ]; then
  exit 1
fi
stage "fuzz build" build_fuzz_targets
stage "test build" build_tests
if [ ${#failed_stages[@]} -gt 0 ]; then
  exit 1
fi

# No sound card, no display, no one to answer a message box.
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1
# Mesa's software renderer draws on the calling thread: tests side by side do
# not fight over driver threads.
export LP_NUM_THREADS=0
export VELLMARA_NONINTERACTIVE=1
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Pictures that tests leave to be looked at (the full pipeline frame); not kept in git.
export VELLMARA_TEST_ARTEFACTS="${VELLMARA_TEST_ARTEFACTS:-$build/test_artefacts}"
mkdir -p "$VELLMARA_TEST_ARTEFACTS"

# Every test runs once: a test that fails, fails the run. The GL tests bring
# their own display; the rest share one, as a desktop session would.
stage "unit tests" "$root/scripts/with_display.sh" "${run_tests[@]}" -LE '^(gl|fuzz)$'
stage "GL tests" "${run_tests[@]}" -L '^gl$'
stage "fuzz" "${run_tests[@]}" -L '^fuzz$'
print_fuzz_executions
[ ${#failed_stages[@]} -eq 0 ]
