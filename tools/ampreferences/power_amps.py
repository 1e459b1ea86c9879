#!/usr/bin/env python3
"""Prints the reference responses of the linearized power-amp networks, as the C++ case tables of
tests/dsp/amps/PowerAmpResponseTests.cpp.

Each network's coefficient formulas are written out here a second time, independently of the C++
filters, and evaluated at s = j 2 pi f in 40-digit arithmetic, with the knob fractions the filters
use (the single-precision taper and clamp of Potentiometer.h). A mistyped or changed coefficient in
either transcription shows as a difference far above the tests' tolerance.

    power_amps.py     print the tables
"""

import struct

import mpmath as mp

mp.mp.dps = 40


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def clamp_fraction(x):
    if x >= f32(0.995):
        x = f32(0.995)
    if x <= f32(0.005):
        x = f32(0.005)
    return x


def log_fraction(v):
    v = f32(v)
    return clamp_fraction(f32(v / f32(f32(5.5) - f32(f32(4.5) * v))))


def linear_fraction(v):
    return clamp_fraction(f32(v))


def jcm800(volume, presence):
    """Knob 0 "Volume" (1M log), knob 1 "Presence" (22k linear)."""
    x = mp.mpf(log_fraction(volume))
    Va, Vb = 10**6 * x, 10**6 * (1 - x)
    P = 22000 * (1 - mp.mpf(linear_fraction(presence)))
    c = mp.mpf
    a = [c("-6.887206988e29") * (Va + Vb) - c("2.594798589e23") * Va * Vb,
         c("-2.185115417e26") * (Va + Vb) - c("1.512323116e20") * Va * Vb - c("6.887206988e22") * (Va * P + Vb * P)
         - c("2.594798589e16") * Va * Vb * P,
         c("-8.174385538e20") * (Va + Vb) - c("1.590211264e16") * Va * Vb - c("2.350260053e17") * (Va * P + Vb * P)
         - c("3.598796184e12") * Va * Vb * P,
         c("-1.601975345e14") * (Va + Vb) - c("8837507338") * Va * Vb - c("4.438502423e10") * (Va * P + Vb * P)
         - c("2114467.957") * Va * Vb * P,
         c("-187.4488636") * (Va * Vb + Va * P + Vb * P) - c("0.04562222681") * Va * Vb * P]
    b = [c("1.387923144e31") * Va,
         c("6.217462899e27") * Va + c("1.387923144e24") * Va * P,
         c("2.829072442e21") * Va + c("6.376878675e17") * Va * P,
         c("-8.209384135e13") * Va - c("2.537576306e10") * Va * P,
         c("-187.4488636") * Va * P]
    return b, a


def response(numerator, denominator, hz):
    s = 2j * mp.pi * hz
    return mp.polyval(numerator[::-1], s) / mp.polyval(denominator[::-1], s)


def table(name, network, knob_settings, frequencies):
    print("// %s: knob values, frequency (Hz), real and imaginary part of H(j 2 pi f)." % name)
    for knobs in knob_settings:
        for hz in frequencies:
            h = response(*network(*knobs), hz)
            values = ", ".join("%rf" % float(k) for k in knobs)
            print("{ { %s }, %g, %s, %s }," % (values, hz, mp.nstr(h.real, 17), mp.nstr(h.imag, 17)))


if __name__ == "__main__":
    table("Jcm800LinearizedPowerAmp (volume, presence)", jcm800,
          [(v, p) for v in (0.0, 0.5, 1.0) for p in (0.0, 0.5, 1.0)], (20, 1000, 20000, 80000))
