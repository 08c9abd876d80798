#!/usr/bin/env bash
# Installs the Debian packages the project builds, runs and tests with.
# Safe to run again: it installs only what is missing.
set -euo pipefail

# libcurl in its GnuTLS flavour: its other dependencies load and start GnuTLS
# anyway, so the dedicated server does not start a second TLS library.
packages=(
  cmake ninja-build g++ pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libsdl2-dev libglew-dev libgl-dev libstb-dev libimgui-dev
  libopenal-dev libcurl4-gnutls-dev zlib1g-dev ca-certificates
  xvfb xauth libgl1-mesa-dri libxdamage-dev
  clang libclang-rt-14-dev python3
  python3-numpy python3-pil vorbis-tools
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
run_as_root=()
if [ "$(id -u)" -ne 0 ]; then
  run_as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${run_as_root[@]}" apt-get update -qq
"${run_as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
