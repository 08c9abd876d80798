#!/usr/bin/env bash
# Installs what is missing, builds the game with its data folder and starts it
# from build/release, where the game and its "data/" sit side by side.
# Arguments are passed to the game.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install_dependencies.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELLMARA_TESTS=OFF -DVELLMARA_BENCHMARKS=OFF
cmake --build "$root/build/release" --target vellmara
cd "$root/build/release"
exec ./vellmara "$@"
