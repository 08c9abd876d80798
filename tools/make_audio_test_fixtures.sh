#!/usr/bin/env bash
# Regenerates the small Ogg Vorbis files the audio tests stream and decode:
# sine tones written as WAV by Python, then encoded by oggenc (Debian package
# vorbis-tools). The frame counts matter to the tests; oggenc keeps them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/tests/grellwick/audio/data"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# write_sine FILE RATE CHANNELS FRAMES FREQUENCY
write_sine() {
  python3 - "$@" <<'PY'
import math, struct, sys
path, rate, channels, frames, frequency = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
samples = bytearray()
for frame in range(frames):
    value = int(round(12000 * math.sin(2 * math.pi * frequency * frame / rate)))
    samples += struct.pack('<h', value) * channels
header = b'RIFF' + struct.pack('<I', 36 + len(samples)) + b'WAVE'
header += b'fmt ' + struct.pack('<IHHIIHH', 16, 1, channels, rate, rate * channels * 2, channels * 2, 16)
header += b'data' + struct.pack('<I', len(samples))
open(path, 'wb').write(header + samples)
PY
}

write_sine "$work/mono.wav" 22050 1 60000 440
write_sine "$work/stereo.wav" 44100 2 30000 660
oggenc --quiet -q 0 -o "$out/sine_22050_mono.ogg" "$work/mono.wav"
oggenc --quiet -q 0 -o "$out/sine_44100_stereo.ogg" "$work/stereo.wav"
