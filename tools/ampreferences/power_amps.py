#!/usr/bin/env python3
"""Prints the reference responses of the linearized power-amp networks, as the C++ case tables of
tests/dsp/amps/PowerAmpResponseTests.cpp.

Each network's coefficient formulas are written out here a second time, independently of the C++
filters, and evaluated at s = j 2 pi f in 40-digit arithmetic, with the knob fractions the filters
use (the single-precision taper and clamp of Potentiometer.h). A mistyped or changed coefficient in
either transcription shows as a difference far above the tests' tolerance.

    power_amps.py     print the tables (the last one, of poles and zeros, is the case table of
                      tests/dsp/amps/Plexi1987StageFilterTests.cpp)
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


def bassman(volume, presence):
    """Knob 0 "Volume" (220k log, upper part in series with the 60k source), knob 1 "Presence" (5k linear)."""
    x = mp.mpf(log_fraction(volume))
    y = mp.mpf(linear_fraction(presence))
    Va, Vr = 220000 * x, 220000 * (1 - x) + 60000
    Pw, Pt = 5000 * y, 5000 * (1 - y)
    c = mp.mpf
    a = [c("-5.500749441e22") * Va + c("-5.500749441e22") * Vr - c("2.254641974e18") * Va * Pw
         - c("2.254641974e18") * Vr * Pw - c("2.254641974e18") * Va * Pt - c("2.254641974e18") * Vr * Pt,
         c("-2.255166597e21") * Va - c("2.255166597e21") * Vr - c("1.210164877e15") * Va * Vr
         - c("5.33912799e17") * Va * Pw - c("5.33912799e17") * Vr * Pw - c("5.284120495e17") * Va * Pt
         - c("5.284120495e17") * Vr * Pt - c("4.960212344e10") * Va * Vr * Pw - c("4.960212344e10") * Va * Vr * Pt
         - c("2.254641974e11") * Va * Pw * Pt - c("2.254641974e11") * Vr * Pw * Pt,
         c("-7.212728629e15") * Va - c("7.212728629e15") * Vr - c("1.457416555e11") * Va * Vr
         - c("2.262502166e14") * Va * Pw - c("2.262502166e14") * Vr * Pw - c("7.335569052e11") * Va * Pt
         - c("7.335569052e11") * Vr * Pt - c("127557481.9") * Va * Vr * Pw - c("6540994.202") * Va * Vr * Pt
         - c("5.284120495e10") * Va * Pw * Pt - c("5.284120495e10") * Vr * Pw * Pt,
         c("-1026558345") * Va - c("1026558345") * Vr - c("61422.95324") * Va * Vr - c("721369179.8") * Va * Pw
         - c("721369179.8") * Vr * Pw - c("96316.89387") * Va * Pt - c("96316.89387") * Vr * Pt
         - c("14577.59541") * Va * Vr * Pw - c("3.42986326") * Va * Vr * Pt - c("73355.69052") * Va * Pw * Pt
         - c("73355.69052") * Vr * Pw * Pt - c("0.6540994202") * Va * Vr * Pw * Pt,
         c("-0.001201137166") * Va * Vr - c("0.001201137166") * Va * Pt - c("0.001201137166") * Vr * Pt
         - c("102.6570357") * Va * Pw - c("102.6570357") * Vr * Pw - c("0.006142370286") * Va * Vr * Pw
         - c("7.496198974e-8") * Va * Vr * Pt - c("0.009631689387") * Va * Pw * Pt - c("0.009631689387") * Vr * Pw * Pt
         - c("3.42986326e-7") * Va * Vr * Pw * Pt,
         c("-1.201137166e-10") * Va * Vr * Pw - c("1.201137166e-10") * Va * Pw * Pt
         - c("1.201137166e-10") * Vr * Pw * Pt - c("7.496198974e-15") * Va * Vr * Pw * Pt]
    b = [c(0),
         c("5.681669918e22") * Va + c("2.132498401e18") * Va * Pw + c("2.132498401e18") * Va * Pt,
         c("1.815371041e16") * Va + c("5.682354873e15") * Va * Pw + c("6.849555052e11") * Va * Pt
         + c("2.132498401e11") * Va * Pw * Pt,
         c("-526029929.1") * Va + c("1815305962") * Va * Pw - c("65079.32412") * Va * Pt
         + c("68495.55052") * Va * Pw * Pt,
         c("-52.60419404") * Va * Pw - c("0.001201137166") * Va * Pt - c("0.006507932412") * Va * Pw * Pt,
         c("-1.201137166e-10") * Va * Pw * Pt]
    return b, a


def plexi1987(presence, R=50000):
    """Knob 0 "Presence" (linear), driven from a 50k source."""
    x = mp.mpf(linear_fraction(presence))
    c = mp.mpf
    a = [c("-1.06388624251e+23") * R - c("3.12664804183e+29"),
         c("5.75588635826e+18") * R * x**2 - c("5.31943121254e+19") * R * x - c("1.28383388614e+19") * R
         + c("6.81460218874e+25") * x**2 - c("1.56332402092e+26") * x - c("8.08911174139e+23"),
         c("7.61780318279e+14") * R * x**2 - c("6.41916943071e+15") * R * x - c("5.79565829969e+12") * R
         + c("1.2199256559e+20") * x**2 - c("4.0445558707e+20") * x - c("1.12010069436e+17"),
         c("502491481.423") * R * x**2 - c("2897829149.85") * R * x - c("116981.668835") * R
         + c("1.58885532048e+13") * x**2 - c("5.60050347181e+13") * x - c("469412771.234"),
         c("11.5495572939") * R * x**2 - c("58.4908344173") * R * x + c("234706.385617") * x**2
         - c("234706.385617") * x]
    b = [c("4.89118827613e+30"),
         c("-2.41610134449e+26") * x**2 + c("2.44559413806e+27") * x + c("1.5850073428e+24"),
         c("-8.58703557994e+19") * x**2 + c("7.92503671399e+20") * x - c("6.32677074218e+16"),
         c("1.10762376657e+13") * x**2 - c("3.16338537109e+13") * x - c("469412771.234"),
         c("234706.385617") * x**2 - c("234706.385617") * x]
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


def roots_table(name, network, knob_settings, frequencies):
    """Real poles and zeros (all of them are real here) and magnitudes in dB, one case per setting."""
    print("// %s: knob values, poles, zeros (rad/s), dB at %s Hz." % (name, ", ".join("%g" % f for f in frequencies)))
    for knobs in knob_settings:
        b, a = network(*knobs)
        reals = lambda p: ", ".join(mp.nstr(r.real, 6) for r in sorted(mp.polyroots(p[::-1], maxsteps=200,
                                                                                     extraprec=200), key=abs))
        db = ", ".join(mp.nstr(20 * mp.log10(abs(response(b, a, hz))), 8) for hz in frequencies)
        values = ", ".join("%rf" % float(k) for k in knobs)
        print("{ { %s }, { %s }, { %s }, %s }," % (values, reals(a), reals(b), db))


if __name__ == "__main__":
    table("Jcm800LinearizedPowerAmp (volume, presence)", jcm800,
          [(v, p) for v in (0.0, 0.5, 1.0) for p in (0.0, 0.5, 1.0)], (20, 1000, 20000, 80000))
    table("BassmanLinearizedPowerAmp (volume, presence)", bassman,
          [(v, p) for v in (0.0, 0.5, 1.0) for p in (0.0, 0.5, 1.0)], (20, 1000, 20000, 80000))
    table("Plexi1987LinearizedPowerAmp (presence)", plexi1987, [(p,) for p in (0.0, 0.5, 1.0)],
          (20, 1000, 20000, 80000))
    roots_table("Plexi1987LinearizedPowerAmp (presence)", plexi1987, [(p,) for p in (0.0, 0.5, 1.0)],
                (100, 1000, 5000, 20000))
