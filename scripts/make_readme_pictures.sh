#!/usr/bin/env bash
# Remakes the README's pictures in docs/: the title (title.png), a race
# (race.png) and the win screen (win.png) at 1280 x 720, taken by the client's
# whole race test, and the 3D showcase (showcase_3d.png) in its own window.
# Everything is built in build/release and drawn under a virtual display with
# the software renderer, so the pictures come out the same on every machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
"$root/scripts/install_dependencies.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELLMARA_TESTS=ON -DVELLMARA_BENCHMARKS=OFF
cmake --build "$build" --target showcase_3d source_game_client_gl_tests

# The test runs in a temporary folder of its own; it leaves its pictures here.
pictures="$(mktemp -d)"
trap 'rm -rf "$pictures"' EXIT
export ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 VELLMARA_NONINTERACTIVE=1
VELLMARA_TEST_ARTEFACTS="$pictures" VELLMARA_PICTURE_SIZE=1280x720 \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tests/source_game_client_gl_tests" --gtest_filter='WholeRaceTest.*'

mkdir -p "$root/docs"
cp "$pictures/whole_race_title.png" "$root/docs/title.png"
cp "$pictures/whole_race_mid_race.png" "$root/docs/race.png"
cp "$pictures/whole_race_win.png" "$root/docs/win.png"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/examples/showcase_3d" --screenshot "$root/docs/showcase_3d.png"
