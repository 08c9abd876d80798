#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it from the repository,
# where it finds its "data/" folder. Arguments are passed to the game.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install_dependencies.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVELLMARA_TESTS=OFF -DVELLMARA_BENCHMARKS=OFF
cmake --build "$root/build/release" --target vellmara
cd "$root"
exec "$root/build/release/source/vellmara" "$@"
