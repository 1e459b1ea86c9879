"""The factory banks: every program's values, in the layout before version 1.3.0.

Each bank starts from the values of its first program; every further program lists only what it
changes. Values are normalised (0 to 1) and hold at most six decimals. The meaning of the values
that matter most when authoring:

  Amp Model     slot 1 "Modern Rhythm" (0 or 0.1), 2 "Classic Rhythm" (0.3), 3 "Lead" (0.5),
                4 "Clean 1" (0.7), 5 "Clean 2" (0.9)
  Cab Model     built-in cabinets 1 to 5 (CAB[1] .. CAB[5]), 6 the impulse response of "IRPath"
  AmpN Mode     slot 1: the contour knob (0 to 1); slots 2 to 5: a two-way switch (0 or 1)
  Input Level, Output Level   gain 2 x value (0.5 is unity)
  Delay Delay Time            1 + 1999 x value ms (used without BPM sync)
  Reverb Wet Level            wet level 0.5 x value
  Routing       0 mono, 0.5 mono with stereo effects

Levels: a distorted amp compresses, so its loudness follows its volume rather than its gain; a
clean amp's loudness follows gain and volume together. Each program's "Output Level" (the last
gain in the chain, so it changes nothing but the level) is set from what factory_loudness
(tools/factorybanks/FactoryLoudness.cpp) measures over phrases of different character (plucked,
strummed and lead guitar; a bass line and slaps for the bass programs): within a bank every
program's mean loudness over its phrases sits within 2 LU of the bank's median, a clean one (on
"Clean 1" or "Clean 2", or named so) up to 4 LU below it, and no true peak reaches -1 dBTP on any
phrase. A clean amp passes the bright attack of a pluck whole while a darker strum sounds quiet
through it, so a clean program whose peaks stopped it short of the others has a little more gain
and a lower output level: its amp rounds the attacks off. Where the output level would pass its
top (1.0, +6 dB) the amp's volume was raised instead. The first programs keep their values as
given, so they fix where each bank sits. The CTest check
factory_programs_stay_in_their_loudness_band runs the measurement: after changing a program or an
amp, run factory_loudness and set the output levels again.
"""

import os
import re


def _guitar_amp_controls():
    """The guitar slots' control names, from the one list the amp simulator and its tests use."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dsp", "amps", "AmpSlotControls.h")
    with open(path, encoding="utf-8") as source:
        text = source.read()
    block = text[text.index("// guitar controls begin"):text.index("// guitar controls end")]
    return tuple(re.findall(r'\{ "([^"]+)", [0-9.]+f \}', block))


AMP_CONTROLS = _guitar_amp_controls()

PARAMETERS = (
    ["Input Level", "Tuner Status", "Noise Gate Status", "Noise Gate Threshold", "Stomps Status",
     "Delay Status", "Delay Delay Time", "Delay Delay Tempo", "Delay BPM Sync", "Delay Feedback",
     "Delay Mix", "Delay Position", "Reverb Status", "Reverb Wet Level", "Reverb Pre Delay",
     "Reverb Time", "Reverb Position", "OD Status", "OD Model", "Amp Status", "Amp Model",
     "OD1 Drive", "OD1 Tone", "OD1 Level"]
    + ["Amp%d %s" % (n, control) for n in range(1, 6) for control in AMP_CONTROLS]
    + ["Cab Status", "Cab Model", "Routing", "Output Level"]
)

SLOT = {1: 0.0, 2: 0.3, 3: 0.5, 4: 0.7, 5: 0.9}
CAB = {1: 0.083333, 2: 0.25, 3: 0.416667, 4: 0.583333, 5: 0.75, 6: 0.916667}
STEREO = 0.5


def amp(n, mode, gain, bass, mids, treble, presence, volume, slot_value=None):
    """Selects amp slot n and sets its seven controls."""
    values = {"Amp%d %s" % (n, c): v for c, v in zip(AMP_CONTROLS, (mode, gain, bass, mids, treble, presence, volume))}
    values["Amp Model"] = SLOT[n] if slot_value is None else slot_value
    return values


def output_level(value):
    return {"Output Level": value}


def cab(choice):
    return {"Cab Model": CAB[choice]}


def overdrive(drive, tone, level):
    return {"Stomps Status": 1.0, "OD Status": 1.0, "OD1 Drive": drive, "OD1 Tone": tone, "OD1 Level": level}


def synced_delay(tempo, feedback, mix):
    return {"Stomps Status": 1.0, "Delay Status": 1.0, "Delay BPM Sync": 1.0, "Delay Delay Tempo": tempo,
            "Delay Feedback": feedback, "Delay Mix": mix}


def delay_ms(milliseconds, feedback, mix):
    return {"Stomps Status": 1.0, "Delay Status": 1.0, "Delay BPM Sync": 0.0,
            "Delay Delay Time": round((milliseconds - 1) / 1999, 6), "Delay Feedback": feedback, "Delay Mix": mix}


def reverb(wet, time):
    return {"Stomps Status": 1.0, "Reverb Status": 1.0, "Reverb Wet Level": wet, "Reverb Time": time}


def merged(*parts):
    values = {}
    for part in parts:
        values.update(part)
    return values


def first_program(values):
    assert len(values) == len(PARAMETERS)
    return dict(zip(PARAMETERS, values))


# "Tavish Orrin": the artist's bank. Programs 1-10, 14 and 16-19 lock the cabinet to the amp.

ARTIST_FIRST = first_program([
    0.5, 1.0, 0, 0.333203, 1.0, 0, 0.5, 0.5, 1.0, 0.5, 0.5, 1.0, 0, 0.5, 0, 1.0, 1.0,
    1.0, 0, 1.0, 0, 0, 0.195187, 0.5,
    0.501628, 0.699329, 0.503609, 0.496047, 0.500688, 0.498423, 0.304844,
    0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5,
    0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5,
    0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5,
    0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5,
    1.0, 0.083333, 0, 0.749047,
])

# The artist's programs leave the overdrive off unless they say so.
ARTIST_BASE = merged(ARTIST_FIRST, {"OD Status": 0, "OD1 Tone": 0.5})

ARTIST = {
    "name": "Tavish Orrin",
    "text": "artistBankText",
    "version": "0.8.3",
    "attributes": ("Bank", "Read Only"),
    "compact_attributes": True,
    "serial": "%02d",
    "title_prefix": "",
    "programs": [
        ("Tight Modern Rhythm", True, ARTIST_FIRST),
        ("Boosted Modern Chug", True, merged(
            amp(1, 0.55, 0.78, 0.52, 0.50, 0.55, 0.52, 0.280000), cab(1),
            overdrive(0.1, 0.62, 0.6), {"Noise Gate Threshold": 0.444444}, output_level(0.707146))),
        ("Scooped Metal Rhythm", True, merged(
            amp(1, 0.82, 0.86, 0.62, 0.28, 0.62, 0.58, 0.270000), cab(1),
            {"Noise Gate Threshold": 0.4}, output_level(0.86998))),
        ("Singing Modern Lead", True, merged(
            amp(1, 0.45, 0.9, 0.5, 0.62, 0.55, 0.52, 0.260000), cab(1),
            overdrive(0.2, 0.55, 0.55), synced_delay(0.5, 0.35, 0.3), reverb(0.35, 0.55), output_level(0.451345))),
        ("Classic Crunch", True, merged(
            amp(2, 1.0, 0.55, 0.55, 0.6, 0.6, 0.55, 0.38), cab(2), output_level(0.301654))),
        ("Classic Rock Rhythm", True, merged(
            amp(2, 1.0, 0.7, 0.5, 0.62, 0.58, 0.55, 0.34), cab(2), reverb(0.2, 0.4), output_level(0.203943))),
        ("Classic Boosted Lead", True, merged(
            amp(2, 1.0, 0.75, 0.48, 0.65, 0.6, 0.6, 0.31), cab(2),
            overdrive(0.3, 0.55, 0.6), synced_delay(0.5, 0.3, 0.25), reverb(0.25, 0.5), output_level(0.199301))),
        ("Vintage Lead Stack", True, merged(
            amp(3, 1.0, 0.7, 0.5, 0.6, 0.58, 0.55, 0.36), cab(3), reverb(0.2, 0.45), output_level(0.21111))),
        ("Cranked Vintage Solo", True, merged(
            amp(3, 1.0, 0.9, 0.48, 0.65, 0.55, 0.55, 0.3), cab(3),
            overdrive(0.15, 0.5, 0.65), synced_delay(0.5, 0.4, 0.3), reverb(0.3, 0.6), output_level(0.216028))),
        ("Bluesy Edge of Breakup", True, merged(
            amp(3, 0.0, 0.45, 0.52, 0.55, 0.55, 0.5, 0.45), cab(3), reverb(0.3, 0.5), output_level(0.242387))),
        ("Sparkling Bright Clean", False, merged(
            amp(4, 1.0, 0.3, 0.45, 0.5, 0.6, 0.55, 0.52), cab(4), reverb(0.4, 0.6), output_level(0.578108))),
        ("Clean Ambient Wash", False, merged(
            amp(4, 0.0, 0.45, 0.5, 0.5, 0.55, 0.5, 0.5), cab(5),
            synced_delay(0.5, 0.55, 0.45), reverb(0.6, 0.85), {"Routing": STEREO}, output_level(0.758578))),
        ("Warm Jazz Clean", False, merged(
            amp(5, 0.0, 0.45, 0.6, 0.5, 0.35, 0.4, 0.52), cab(4), reverb(0.25, 0.4), output_level(0.719464))),
        ("Tweed Breakup", True, merged(
            amp(5, 1.0, 0.6, 0.5, 0.55, 0.55, 0.5, 0.42), cab(5), reverb(0.2, 0.35), output_level(0.500621))),
        ("Reverb Into the Amp", False, merged(
            amp(5, 0.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.45), cab(3),
            reverb(0.4, 0.7), {"Reverb Position": 0}, output_level(0.830824))),
        ("Drop Tuned Modern Riffs", True, merged(
            amp(1, 0.62, 0.75, 0.66, 0.45, 0.56, 0.55, 0.3), cab(1), {"Stomps Status": 0}, output_level(0.659947))),
        ("Classic Clean Edge", True, merged(
            amp(2, 0.0, 0.45, 0.5, 0.55, 0.55, 0.5, 0.45), cab(2), reverb(0.25, 0.45), output_level(0.248033))),
        ("Vintage Low Channel Crunch", True, merged(
            amp(3, 0.0, 0.65, 0.5, 0.58, 0.55, 0.52, 0.4), cab(3), output_level(0.346345))),
        ("Funky Bright Clean", True, merged(
            amp(4, 1.0, 0.25, 0.42, 0.6, 0.65, 0.55, 0.55), cab(4), {"Stomps Status": 0}, output_level(0.895383))),
        ("Solo With Delay Trails", False, merged(
            amp(1, 0.4, 0.85, 0.5, 0.6, 0.55, 0.5, 0.27), cab(3),
            overdrive(0.15, 0.55, 0.55), delay_ms(420, 0.4, 0.35), reverb(0.3, 0.6), output_level(0.393105))),
        ("Crunch Slapback", False, merged(
            amp(2, 1.0, 0.6, 0.5, 0.58, 0.6, 0.55, 0.36), cab(5), delay_ms(110, 0.1, 0.35), output_level(0.298201))),
        ("Dark Doom Wall", False, merged(
            amp(3, 1.0, 1.0, 0.7, 0.45, 0.35, 0.4, 0.28), cab(1), overdrive(0.8, 0.3, 0.5), output_level(0.441072))),
        ("Country Clean Twang", False, merged(
            amp(5, 1.0, 0.35, 0.45, 0.45, 0.65, 0.6, 0.5), cab(4), delay_ms(95, 0.08, 0.3), output_level(0.840445))),
        ("Round Bass Guitar Clean", False, merged(
            amp(4, 0.0, 0.3, 0.65, 0.55, 0.35, 0.3, 0.6), cab(5), {"Stomps Status": 0}, output_level(1.0))),
        ("Shimmering Swell Pad", False, merged(
            amp(4, 0.0, 0.4, 0.45, 0.5, 0.6, 0.5, 0.52), cab(5),
            synced_delay(0.75, 0.65, 0.5), reverb(0.8, 1.0), {"Routing": STEREO}, output_level(0.728618))),
    ],
}

# "Rowan Kestell": the second artist's bank; no program locks the cabinet.

SECOND_FIRST = first_program([
    0.5, 1.0, 0, 0.333203, 0, 0, 0.5, 0.5, 1.0, 0.5, 0.5, 1.0, 0, 0.5, 0, 1.0, 1.0,
    0, 0, 1.0, 0.3, 0, 0.5, 0.5,
    1.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.304844,
    1.0, 0.581906, 0.675266, 0.234953, 0.761031, 0.50675, 0.219907,
    1.0, 0.859334, 0.389359, 0.205859, 0.722438, 1.0, 0.127563,
    0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5,
    0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5,
    1.0, 0.416667, 0, 0.498688,
])

SECOND = {
    "name": "Rowan Kestell",
    "text": "secondArtistBankText",
    "version": "0.9.4",
    "attributes": ("Read Only", "Bank"),
    "compact_attributes": False,
    "serial": "%02d",
    "title_prefix": "",
    "programs": [
        ("Scooped Classic Rhythm", False, SECOND_FIRST),
        ("Lead Channel Roar", False, merged(
            amp(3, 1.0, 0.859334, 0.389359, 0.205859, 0.722438, 1.0, 0.127563), cab(3),
            overdrive(0.0, 0.5, 0.65), synced_delay(0.5, 0.3, 0.25), output_level(0.827616))),
        ("Tight Boosted Riffs", False, merged(
            amp(2, 1.0, 0.65, 0.6, 0.3, 0.7, 0.55, 0.2), cab(1), overdrive(0.05, 0.6, 0.7))),
        ("Clean Stereo Arpeggios", False, merged(
            amp(4, 1.0, 0.45, 0.5, 0.5, 0.6, 0.5, 0.42), cab(4),
            synced_delay(0.5, 0.4, 0.25), reverb(0.45, 0.7), {"Routing": STEREO}, output_level(0.589289))),
        ("Edge of Breakup Blues", False, merged(
            amp(5, 1.0, 0.55, 0.52, 0.6, 0.55, 0.5, 0.36), cab(5), reverb(0.25, 0.45), output_level(0.737614))),
        ("Modern Wall of Gain", False, merged(
            amp(1, 0.7, 0.8, 0.6, 0.35, 0.6, 0.55, 0.3), cab(1), output_level(0.851))),
        ("Ambient Lead Trails", False, merged(
            amp(3, 1.0, 0.7, 0.45, 0.4, 0.65, 0.7, 0.16), cab(2),
            overdrive(0.1, 0.5, 0.55), delay_ms(520, 0.55, 0.4), reverb(0.55, 0.9), {"Routing": STEREO})),
    ],
}

# "Orvo Duvaz": the maker's bank; every program plays through an impulse response.

VENDOR_FIRST = first_program([
    0.500219, 1.0, 0, 0.333203, 1.0, 0, 0.215958, 0.5, 1.0, 0.504656, 0.504125, 1.0, 0,
    0.506047, 0, 0.501687, 1.0,
    1.0, 0, 1.0, 0.1, 0, 0.501, 0.499,
    0.507609, 0.801169, 0.503328, 0.497656, 0.495797, 0.501532, 0.203531,
    1.0, 0.596797, 0.369234, 0.503766, 0.499031, 0.500484, 0.122766,
    1.0, 0.538187, 0.480594, 0.501797, 0.483172, 0.496375, 0.202625,
    1.0, 0.612766, 0.751453, 1.0, 0.500141, 0.677281, 0.391187,
    0, 0.400984, 0.204422, 0.707203, 0.664766, 0.655641, 0.546328,
    1.0, 0.916667, 0.166667, 1.0,
])

VENDOR_BASE = merged(VENDOR_FIRST, {"OD Status": 0})

VENDOR = {
    "name": "Orvo Duvaz",
    "text": "vendorBankText",
    "version": "0.8.3",
    "attributes": ("Bank", "Read Only"),
    "compact_attributes": True,
    "serial": "%d",
    "title_prefix": "Orvo Duvaz - ",
    "impulse_responses": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11, 12],
    "programs": [
        ("Modern High Gain", False, VENDOR_FIRST),
        ("Classic Crunch Stack", False, merged(
            amp(2, 1.0, 0.596797, 0.45, 0.55, 0.55, 0.500484, 0.14), output_level(0.5188))),
        ("Vintage Lead", False, merged(
            amp(3, 1.0, 0.7, 0.480594, 0.55, 0.52, 0.5, 0.18), reverb(0.3, 0.5), output_level(0.380189))),
        ("Big Clean", False, merged(
            amp(4, 1.0, 0.35, 0.55, 0.6, 0.55, 0.6, 0.42), reverb(0.35, 0.55), output_level(0.737055))),
        ("Tweed Edge", False, merged(
            amp(5, 1.0, 0.55, 0.4, 0.65, 0.6, 0.6, 0.48), output_level(0.582103))),
        ("Modern Lead With Delay", False, merged(
            amp(1, 0.45, 0.88, 0.5, 0.6, 0.52, 0.55, 0.19, slot_value=0.1),
            overdrive(0.1, 0.55, 0.55), synced_delay(0.5, 0.4, 0.35), reverb(0.3, 0.6), output_level(0.630957))),
        ("Classic Rock Lead", False, merged(
            amp(2, 1.0, 0.75, 0.45, 0.62, 0.55, 0.55, 0.12),
            overdrive(0.25, 0.55, 0.6), reverb(0.25, 0.5), output_level(0.421697))),
        ("Cranked Vintage Stack", False, merged(
            amp(3, 1.0, 0.9, 0.5, 0.6, 0.5, 0.5, 0.16), output_level(0.716143))),
        ("Clean Room Ambience", False, merged(
            amp(4, 0.0, 0.45, 0.5, 0.6, 0.55, 0.55, 0.46), reverb(0.45, 0.6), {"Routing": STEREO},
            output_level(0.822243))),
        ("Warm Clean Jazz", False, merged(
            amp(5, 0.0, 0.3, 0.55, 0.6, 0.35, 0.4, 0.55), reverb(0.2, 0.4), output_level(0.927898))),
        ("Round Bass Guitar", False, merged(
            amp(4, 0.0, 0.3, 0.7, 0.55, 0.35, 0.3, 0.56), {"Stomps Status": 0})),
        ("Growling Bass Guitar", False, merged(
            amp(2, 0.0, 0.5, 0.65, 0.6, 0.45, 0.4, 0.16), {"Stomps Status": 0}, output_level(0.512861))),
        ("Ambient Swell", False, merged(
            amp(5, 0.0, 0.35, 0.5, 0.5, 0.55, 0.5, 0.5),
            synced_delay(0.75, 0.6, 0.45), reverb(0.7, 0.95), {"Routing": STEREO}, output_level(0.841396))),
    ],
}

BANKS = (ARTIST, SECOND, VENDOR)
BASES = {"Tavish Orrin": ARTIST_BASE, "Rowan Kestell": SECOND_FIRST, "Orvo Duvaz": VENDOR_BASE}
