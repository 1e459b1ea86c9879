#!/usr/bin/env python3
"""Checks the exports of the test session against the material the tracks play.

  check_exports.py EXPORT_DIR MATERIAL_WAV MATERIAL_START

Each amp track carries the driven amp on both channels (the test sine's odd harmonics, which the
material itself lacks), and the strict and flexible mono tracks play the same sound. The stereo
track's program names another built-in cabinet than the mono tracks' default one: reopened, it
must sound apart from them (with the default cabinet it sounds the same). The bypassed track
gives back the material sample for sample at its place on the timeline: the plug-in delays it by
the latency it reports, and Ardour compensates that.
"""
import cmath
import math
import struct
import sys

RATE = 48000
TONE = 1000.0
HARMONICS = range(1, 9)
# Ardour fades a region's first and last 64 samples in and out.
REGION_FADE = 64
results = []


def check(passed, what):
    results.append(passed)
    print(("ok: " if passed else "FAILED: ") + what)


def read_wave(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path} is not a WAV file")
    position, channels, samples = 12, 0, b""
    while position + 8 <= len(data):
        chunk_id, size = data[position:position + 4], struct.unpack_from("<I", data, position + 4)[0]
        body = data[position + 8:position + 8 + size]
        if chunk_id == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
            if rate != RATE or bits != 32:
                sys.exit(f"{path}: {rate} Hz, {bits} bits; expected {RATE} Hz float")
        elif chunk_id == b"data":
            samples = body
        position += 8 + size + (size & 1)
    values = struct.unpack(f"<{len(samples) // 4}f", samples)
    return [values[c::channels] for c in range(channels)]


def harmonic_levels(x, start, length):
    """Hann-windowed amplitudes of the tone's harmonics over x[start:start + length]."""
    window = [0.5 - 0.5 * math.cos(2.0 * math.pi * i / length) for i in range(length)]
    levels = []
    for k in HARMONICS:
        step = cmath.exp(-2j * math.pi * k * TONE / RATE)
        phasor, total = 1.0 + 0j, 0j
        for i in range(length):
            total += window[i] * x[start + i] * phasor
            phasor *= step
        levels.append(4.0 * abs(total) / length)
    return levels


def db(level, reference=1.0):
    return 20.0 * math.log10(max(level, 1e-12) / max(reference, 1e-12))


def profile(levels):
    """The harmonics against the fundamental, in dB."""
    return [db(level, levels[0]) for level in levels[1:]]


def best_lag(output, material, start):
    """The shift of the material (within 16 samples) that the output matches best, and how well."""
    span = range(start + REGION_FADE, start + RATE // 10)
    scored = []
    for lag in range(-16, 17):
        pairs = [(output[i + lag], material[i - start]) for i in span]
        gain = sum(o * m for o, m in pairs) / max(sum(m * m for _, m in pairs), 1e-30)
        residual = sum((o - gain * m) ** 2 for o, m in pairs) / max(sum(o * o for o, _ in pairs), 1e-30)
        scored.append((residual, lag))
    return min(scored)[::-1]


def main():
    folder, material_path, start = sys.argv[1], sys.argv[2], int(sys.argv[3])
    material = read_wave(material_path)[0]
    window_start, window_length = start + RATE // 2, RATE // 4
    check(max(profile(harmonic_levels(material, RATE // 2, window_length))) < -60.0,
          "the material is a clean sine")

    profiles = {}
    for track in ("MonoStrict", "MonoFlexible", "Stereo"):
        channels = read_wave(f"{folder}/{track}.wav")
        levels = [harmonic_levels(x, window_start, window_length) for x in channels]
        for name, level in zip(("left", "right"), levels):
            third = profile(level)[1]
            check(db(level[0]) > -40.0 and third > -40.0,
                  f"{track} {name}: the amp, fundamental {db(level[0]):.1f} dBFS, third harmonic {third:.1f} dB")
        balance = db(levels[1][0], levels[0][0])
        check(len(channels) == 2 and abs(balance) < 1.0, f"{track}: both channels alike, right {balance:+.2f} dB")
        profiles[track] = profile(levels[0])

    strict = max(abs(a - b) for a, b in zip(profiles["MonoStrict"], profiles["MonoFlexible"]))
    check(strict < 0.5, f"the strict-I/O mono track plays the flexible one's sound, within {strict:.2f} dB")
    cabinet = max(abs(a - b) for a, b in zip(profiles["Stereo"], profiles["MonoFlexible"]))
    check(cabinet > 1.0, f"the stereo track plays the cabinet its program restored, its harmonics up to {cabinet:.1f} dB "
          "from the default cabinet's")

    for name, output in zip(("left", "right"), read_wave(f"{folder}/Bypassed.wav")):
        lag, residual = best_lag(output, material, start)
        check(lag == 0 and residual < 1e-12,
              f"Bypassed {name}: the material at its place, shifted {lag} samples, residual {residual:.1e}")

    failed = results.count(False)
    print(f"Ardour session: {len(results) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
