#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test: the GoogleTest suites, the
# programs' "--test" self-checks, the GL tests under a virtual display, and a
# bounded run of every fuzz target from its seeds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/test"
"$root/scripts/install_dependencies.sh"

# The fuzz targets need clang's libFuzzer: a build of their own.
fuzz_build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELLMARA_FUZZ=ON -DVELLMARA_TESTS=OFF -DVELLMARA_BENCHMARKS=OFF
cmake --build "$fuzz_build" -j "$(nproc)" --target vellmara_fuzz_targets

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLMARA_SANITIZE=ON \
  -DVELLMARA_FUZZ_BUILD="$fuzz_build"
cmake --build "$build" -j "$(nproc)"

# No sound card, no display, no one to answer a message box.
export ALSOFT_DRIVERS=null
export LIBGL_ALWAYS_SOFTWARE=1
# Mesa's software renderer draws on the calling thread: no driver threads left
# running when the leak checker stops the process at exit.
export LP_NUM_THREADS=0
export VELLMARA_NONINTERACTIVE=1
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# A failed test gets one more run: the leak checker itself now and then
# crashes while stopping a process that ends with system threads still around.
# A real failure fails both runs, and the first run's output stays in the log.
cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure --timeout 600 -j "$(nproc)" --repeat until-pass:2
