"""The game's sounds, synthesised: three engine loops, the start countdown,
the "start" chime, three crash variants and a 32-second music loop.

Everything is computed from fixed seeds and encoded to Ogg Vorbis by oggenc
(Debian package vorbis-tools) with a fixed stream serial number, so the
same bytes come out on every run.

Loops are made seamless by wrapping: whatever rings on past the loop's end
is added back onto its start.
"""
import math
import os
import struct
import subprocess
import tempfile

import numpy as np

RATE = 44100
TAU = 2.0 * math.pi


def seconds(duration):
    return int(round(duration * RATE))


def wrap(signal, length):
    """Folds everything past length back onto the start, for a seamless loop."""
    looped = signal[:length].copy()
    for start in range(length, len(signal), length):
        tail = signal[start:start + length]
        looped[:len(tail)] += tail
    return looped


def circular_filter(signal, response):
    """Shapes a loop's spectrum: response(frequencies in Hz) -> gain. The
    filter wraps around the loop's end, so the loop stays seamless."""
    spectrum = np.fft.rfft(signal, axis=0)
    frequencies = np.fft.rfftfreq(signal.shape[0], 1.0 / RATE)
    gain = response(frequencies)
    if spectrum.ndim == 2:
        gain = gain[:, None]
    return np.fft.irfft(spectrum * gain, n=signal.shape[0], axis=0)


def band(low, high):
    """A soft band-pass gain curve between two corner frequencies."""
    def response(frequencies):
        f = np.maximum(frequencies, 1.0)
        return 1.0 / np.sqrt(1.0 + (low / f) ** 4) / np.sqrt(1.0 + (f / high) ** 4)
    return response


def normalized(signal, peak):
    return signal * (peak / max(np.max(np.abs(signal)), 1e-9))


# ---------------------------------------------------------------------------
# Engines


def engine_loop(firing_hz, resonances, rasp, rasp_band, seed, duration=1.0):
    """One engine layer: a train of combustion pulses rung through exhaust
    resonances, with a breath of pulsed noise, softly clipped. The loop
    holds a whole number of firings and its filters wrap, so it repeats
    without a seam at any playback pitch."""
    generator = np.random.default_rng(seed)
    length = seconds(duration)
    firings = int(round(firing_hz * duration))
    pulses = np.zeros(length)
    envelope = np.zeros(length)
    period = length / firings
    for firing in range(firings):
        # Cylinders never fire quite alike.
        position = int(round(firing * period + generator.normal(0.0, 0.015) * period)) % length
        pulses[position] += 1.0 + 0.22 * generator.normal()
        burst = np.exp(-np.arange(int(period)) / (period * 0.18))
        indices = (position + np.arange(len(burst))) % length
        envelope[indices] += burst
    time = np.arange(length) / RATE
    response = np.zeros(length)
    for frequency, decay, gain in resonances:
        response += gain * np.exp(-time / decay) * np.sin(TAU * frequency * time)
    body = np.fft.irfft(np.fft.rfft(pulses) * np.fft.rfft(response), n=length)
    noise = circular_filter(generator.normal(size=length), band(*rasp_band)) * envelope
    sound = normalized(body, 1.0) + rasp * normalized(noise, 1.0)
    sound = np.tanh(2.2 * normalized(sound, 1.0))
    sound = circular_filter(sound, band(25.0, 6000.0))
    return normalized(sound, 0.85)


def engines():
    return {
        # Deep rumble of the exhaust.
        "engine_1": engine_loop(48, [(95.0, 0.012, 1.0), (190.0, 0.006, 0.5), (60.0, 0.02, 0.6)], 0.18,
                                (150.0, 1200.0), 11),
        # The raspy middle of a racing engine.
        "engine_2": engine_loop(96, [(240.0, 0.006, 1.0), (520.0, 0.003, 0.6), (880.0, 0.002, 0.3)], 0.35,
                                (400.0, 3500.0), 12),
        # High intake and gear whine.
        "engine_3": engine_loop(192, [(620.0, 0.003, 1.0), (1320.0, 0.002, 0.5), (2100.0, 0.0015, 0.25)], 0.25,
                                (1000.0, 6000.0), 13),
    }


# ---------------------------------------------------------------------------
# Effects


def tone(frequency, duration, harmonics=(1.0,), attack=0.005, release=0.05, vibrato=0.0):
    """A note of a few harmonics with a linear attack and an exponential
    release over its whole length."""
    length = seconds(duration)
    time = np.arange(length) / RATE
    phase = TAU * frequency * time
    if vibrato:
        phase += vibrato * np.sin(TAU * 5.5 * time)
    sound = sum(gain * np.sin(phase * (k + 1)) for k, gain in enumerate(harmonics))
    envelope = np.minimum(1.0, time / attack) * np.exp(-time / max(release, 1e-4))
    return sound * envelope


def place(track, sound, start):
    begin = seconds(start)
    end = min(len(track), begin + len(sound))
    track[begin:end] += sound[:end - begin]


def start_countdown():
    """Three short beeps a second apart, then a long higher one on the go."""
    track = np.zeros(seconds(4.0))
    beep = (1.0, 0.0, 0.35, 0.0, 0.15)
    for second in range(3):
        place(track, tone(660.0, 0.22, beep, release=0.08), second)
    place(track, tone(1320.0, 0.9, beep, release=0.35), 3.0)
    return normalized(track, 0.8)


def start_chime():
    """A quick rising arpeggio, bright and short."""
    track = np.zeros(seconds(0.9))
    for index, frequency in enumerate((523.25, 659.25, 783.99, 1046.5)):
        place(track, tone(frequency, 0.6, (1.0, 0.4, 0.2, 0.1), release=0.18), index * 0.07)
    return normalized(track, 0.8)


def crash(seed):
    """A creature falls off: a soft thump and a falling squeak."""
    generator = np.random.default_rng(seed)
    length = seconds(0.45)
    time = np.arange(length) / RATE
    start_frequency = 900.0 + 250.0 * generator.random()
    frequency = start_frequency * np.exp(-time * (5.0 + 2.0 * generator.random()))
    squeak = np.sin(TAU * np.cumsum(frequency) / RATE) * np.exp(-time / 0.16) * np.minimum(1.0, time / 0.01)
    thump_frequency = 110.0 * np.exp(-time * 9.0) + 45.0
    thump = np.sin(TAU * np.cumsum(thump_frequency) / RATE) * np.exp(-time / 0.07)
    noise = circular_filter(generator.normal(size=length), band(300.0, 2500.0)) * np.exp(-time / 0.03)
    return normalized(0.55 * normalized(squeak, 1) + normalized(thump, 1) + 0.35 * normalized(noise, 1), 0.8)


# ---------------------------------------------------------------------------
# Music: 16 bars at 120 beats a minute, A minor - F - C - G.

BEAT = 0.5
BAR = 4 * BEAT
BARS = 16
CHORDS = [(57, 60, 64), (53, 57, 60), (48, 52, 55), (55, 59, 62)]  # MIDI notes
# The lead line of bars 9 to 16: (bar, beat, MIDI note, length in beats).
MELODY = [
    (8, 0, 76, 1.5), (8, 1.5, 74, 0.5), (8, 2, 72, 1), (8, 3, 71, 1),
    (9, 0, 72, 2), (9, 2, 69, 2),
    (10, 0, 67, 1), (10, 1, 72, 1), (10, 2, 76, 1.5), (10, 3.5, 74, 0.5),
    (11, 0, 74, 3), (11, 3, 71, 1),
    (12, 0, 76, 1.5), (12, 1.5, 74, 0.5), (12, 2, 72, 1), (12, 3, 76, 1),
    (13, 0, 77, 2), (13, 2, 76, 1), (13, 3, 74, 1),
    (14, 0, 72, 1), (14, 1, 74, 1), (14, 2, 76, 2),
    (15, 0, 74, 2), (15, 2, 71, 1), (15, 3, 74, 1),
]


def midi_hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def saw_voice(frequency, duration, cutoff, attack, release, detune=0.0):
    """A band-limited sawtooth softened above cutoff, summed from harmonics."""
    length = seconds(duration)
    time = np.arange(length) / RATE
    sound = np.zeros(length)
    for k in range(1, 40):
        harmonic = frequency * k
        if harmonic > 12000:
            break
        gain = (1.0 / k) / (1.0 + (harmonic / cutoff) ** 2)
        sound += gain * np.sin(TAU * harmonic * (1.0 + detune) * time + k)
    fade = np.minimum(1.0, time / attack) * np.minimum(1.0, (duration - time) / release)
    return sound * np.clip(fade, 0.0, 1.0)


def pluck(frequency, duration):
    length = seconds(duration)
    time = np.arange(length) / RATE
    sound = sum(np.sin(TAU * frequency * k * time) / k * math.exp(-k * 0.35) for k in (1, 3, 5, 7))
    return sound * np.exp(-time / 0.09) * np.minimum(1.0, time / 0.002)


def kick():
    length = seconds(0.35)
    time = np.arange(length) / RATE
    frequency = 45.0 + 95.0 * np.exp(-time * 28.0)
    return np.sin(TAU * np.cumsum(frequency) / RATE) * np.exp(-time / 0.12)


def noise_hit(generator, duration, decay, low, high):
    length = seconds(duration)
    time = np.arange(length) / RATE
    return circular_filter(generator.normal(size=length), band(low, high)) * np.exp(-time / decay)


def music():
    """A light, driving 32-second loop in stereo."""
    generator = np.random.default_rng(7)
    loop = seconds(BARS * BAR)
    left = np.zeros(loop + seconds(3.0))
    right = np.zeros_like(left)

    def add(sound, start, pan=0.0, gain=1.0):
        # Equal-power panning, pan from -1 (left) to 1 (right).
        angle = (pan + 1.0) * math.pi / 4.0
        place(left, sound * gain * math.cos(angle), start)
        place(right, sound * gain * math.sin(angle), start)

    snare_body = tone(185.0, 0.2, (1.0,), release=0.05)
    for bar in range(BARS):
        chord = CHORDS[bar % 4]
        start = bar * BAR
        section = bar // 4  # 0 intro, 1 groove, 2 and 3 melody
        # Pad: the chord on detuned saws, one voice to each side.
        for note in chord:
            for pan, detune in ((-0.6, -0.004), (0.6, 0.004)):
                add(saw_voice(midi_hz(note), BAR + 0.3, 900.0, 0.25, 0.3, detune), start, pan, 0.045)
        # Bass: whole notes in the intro, pumping eighths after it.
        root = midi_hz(chord[0] - 24)
        if section == 0:
            add(saw_voice(root, BAR, 300.0, 0.01, 0.2), start, 0.0, 0.32)
        else:
            for eighth in range(8):
                octave = 2.0 if eighth % 2 else 1.0
                add(saw_voice(root * octave, BEAT / 2, 500.0, 0.005, 0.08), start + eighth * BEAT / 2, 0.0, 0.3)
        # Drums.
        for beat in range(4):
            time = start + beat * BEAT
            if section > 0 or beat % 2 == 0:
                add(kick(), time, 0.0, 0.9)
            if section > 0 and beat % 2 == 1:
                add(noise_hit(generator, 0.25, 0.06, 900.0, 7000.0), time, 0.1, 0.35)
                add(snare_body, time, 0.1, 0.2)
            for half in range(2):
                accent = 0.14 if half else 0.08
                add(noise_hit(generator, 0.06, 0.015, 7000.0, 16000.0), time + half * BEAT / 2, 0.35, accent)
        # Arpeggio in sixteenths over the chord from the second section on.
        if section > 0:
            pattern = [chord[0] + 12, chord[1] + 12, chord[2] + 12, chord[1] + 24]
            for sixteenth in range(16):
                note = pattern[sixteenth % 4]
                pan = -0.4 if sixteenth % 2 else 0.4
                add(pluck(midi_hz(note), 0.3), start + sixteenth * BEAT / 4, pan, 0.07)
    for bar, beat, note, length in MELODY:
        voice = tone(midi_hz(note), length * BEAT + 0.25, (1.0, 0.5, 0.25, 0.12, 0.06), attack=0.02,
                     release=length * BEAT * 0.9 + 0.1, vibrato=0.004 * midi_hz(note) / 5.5)
        add(voice, bar * BAR + beat * BEAT, 0.0, 0.16)
    stereo = np.stack([wrap(left, loop), wrap(right, loop)], axis=1)
    return np.tanh(1.1 * normalized(stereo, 1.0)) * 0.9


# ---------------------------------------------------------------------------
# Encoding


def wav_bytes(samples):
    """16-bit PCM WAV of a mono (1-D) or stereo (N x 2) signal in -1..1."""
    samples = np.asarray(samples)
    channels = 1 if samples.ndim == 1 else samples.shape[1]
    pcm = np.clip(np.round(samples * 32767.0), -32768, 32767).astype("<i2").tobytes()
    header = b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, RATE, RATE * channels * 2, channels * 2, 16)
    return header + b"data" + struct.pack("<I", len(pcm)) + pcm


def ogg_bytes(samples, quality, serial):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "sound.wav")
        target = os.path.join(folder, "sound.ogg")
        with open(source, "wb") as file:
            file.write(wav_bytes(samples))
        subprocess.run(["oggenc", "--quiet", "-q", str(quality), "-s", str(serial), "-o", target, source], check=True)
        with open(target, "rb") as file:
            return file.read()


def build_sounds():
    """Every sound file of the data set: relative path -> file bytes."""
    signals = dict(engines())
    signals["start_countdown"] = start_countdown()
    signals["start"] = start_chime()
    for variant in (1, 2, 3):
        signals["crash_%d" % variant] = crash(100 + variant)
    signals["music"] = music()
    files = {}
    for serial, (name, samples) in enumerate(sorted(signals.items()), start=1):
        quality = 2 if name == "music" else 4
        files["audio/%s.ogg" % name] = ogg_bytes(samples, quality, serial)
    return files
