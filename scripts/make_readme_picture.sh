#!/usr/bin/env bash
# Remakes docs/showcase_3d.png, the picture the README shows: builds the 3D
# showcase in build/release and lets it write one frame under a virtual
# display with the software renderer, so the picture comes out the same on
# every machine.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install_dependencies.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELLMARA_TESTS=OFF -DVELLMARA_BENCHMARKS=OFF
cmake --build "$root/build/release" --target showcase_3d
mkdir -p "$root/docs"
ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 VELLMARA_NONINTERACTIVE=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$root/build/release/examples/showcase_3d" --screenshot "$root/docs/showcase_3d.png"
