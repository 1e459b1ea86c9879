#!/usr/bin/env python3
"""Writes dsp/amps/UberschallTonestackFormulas.cpp: the expanded coefficients of the modern rhythm
amp's two tone stacks, from their netlists below, by nodal analysis in exact arithmetic.

    generate.py           rewrite the source
    generate.py --check   exit 1 when the committed source differs from what the netlists give

Each network is driven by an ideal source behind the source resistance R at node I; the output is
node O. Denominator and numerator are the nodal determinant and the output's cofactor, multiplied
by every resistance of the network and by a constant scale.
"""

import os
import sys

import sympy as sp
from sympy.polys.matrices import DomainMatrix

s, R = sp.symbols("s R", positive=True)
Q = sp.Rational

# The lead stack. (first node, second node or None for ground, kind, value)
Cs, hT, lt, Bm, Im, Kv, Lv = sp.symbols("Cs hT lt Bm Im Kv Lv", positive=True)
LEAD_PARTS = (R, Cs, hT, lt, Bm, Im, Kv, Lv)
LEAD_NETLIST = [
    ("I", "T", "C", Cs),                              # shape capacitor
    ("T", "W", "R", hT),                              # treble pot, upper part
    ("W", "B", "R", lt),                              # treble pot, lower part with its parallel resistor
    ("I", "A", "R", sp.Integer(33000)),               # slope resistor
    ("A", "B", "C", Q("4.4e-8")),
    ("A", "M", "C", Q("2.2e-8")),
    ("B", "M", "R", Bm),                              # bass pot part and the mids pot's upper part
    ("M", None, "R", Im),                             # mids pot, lower part
    ("W", "O", "R", Kv),                              # volume pot, upper part
    ("O", None, "R", Lv),                             # volume pot, lower part with its parallel 1M
    ("O", None, "R", Q("10503898.52")),               # load
    ("O", "X", "R", Q("18790.621")),                  # load branch
    ("X", None, "C", Q("12.236608e-12")),
]
LEAD_SCALE = 231970  # the scale the rest of the amp's networks use

# The clean stack: a 100k slope resistor from the input I to a node A, which couples through three
# capacitors to the mids rheostat Mh (25k), to the treble pot's lower end E and to the junction J of
# the 470k and 220k that take E to ground; the treble pot's lower part To runs from E to its wiper W,
# its upper part Tm from W to its top U, coupled to the input; the volume pot from W (Va, then Vr to
# ground, the output across Vr) into the load Ra and a load branch; the presence rheostat Pl (220k
# and 22k) to ground from a node P coupled to the input and the treble pot's top.
#
# Its response is fixed by these reference rows (scale K):
#   D0 = K [(To + Va) Vr + Ra (To + Va) + (Ra + 690000) Vr + 690000 Ra]: with the capacitors open
#        the network is E-J-ground (690k) below To, Va and Vr, with Ra across the output.
#   D1 holds R, Mh, Pl and Tm only as R 33.945987 nF D0, Mh 19.139818 nF D0, Pl 2.2 nF D0 and
#        Tm 219.71398 pF D0: each of them is the only resistance of a node (or node group) that
#        reaches the rest through capacitors alone, and the factor is that group's capacitance.
#   N1 = 482.874004831 Vr + 4.81814014e-6 To Vr: at first order the input drives each node through
#        its capacitors and the rest stays at DC, so N1 is K Ra Vr times the capacitance into W
#        (through Tm) times (To + 690000), plus the capacitance into E times 690000 and into J
#        times 220000.
#   N6 = 4.54324663355e-30 (Mh + To) Pl Vr + 4.54324663355e-35 Mh Pl Tm Vr
#        + 6.60835873972e-35 Mh Pl To Vr: with every capacitor shorted, the input side (I, U, P)
#        reaches W through Tm and A, E, J, M through 100k, W reaches them through To, and they go to
#        ground through Mh and 220k, which gives exactly this polynomial.
# The shorted picture keeps U and P on the input side, so the capacitance into W (61.10 pF) is the
# one from I to U, and the rest of U's 219.71 pF couples it to P; P's 2.2 nF is then that and its
# capacitor from I: three capacitors in a loop, so a load branch (the next stage's input, through
# the lead stack's 18790.621 ohms) gives the sixth order, its capacitance scaled to meet N6. The
# capacitors at A follow from A's share of the input's 33.946 nF, the mids' 19.14 nF and N1.
Mh, Pl, To, Tm, Vr, Va = sp.symbols("Mh Pl To Tm Vr Va", positive=True)
CLEAN_PARTS = (R, Mh, Pl, To, Tm, Vr, Va)
CLEAN_K = Q("0.05338891")
CLEAN_LOAD = Q("1476928.6846275753")
CLEAN_LOAD_BRANCH = Q("18790.621")
CLEAN_N1 = (Q("482.874004831"), Q("4.81814014e-6"))  # terms in Vr and To Vr
CLEAN_N6_MH = Q("4.54324663355e-30")  # the term in Mh Pl Vr


def clean_netlist(load_branch_capacitance):
    at_input, at_mids, at_presence, at_treble_top = Q("3.3945987e-8"), Q("1.9139818e-8"), Q("2.2e-9"), Q("2.1971398e-10")
    into_wiper = CLEAN_N1[1] / (CLEAN_K * CLEAN_LOAD)
    weighted = CLEAN_N1[0] / (CLEAN_K * CLEAN_LOAD) - 690000 * into_wiper  # 690000 C(A, E) + 220000 C(A, J)
    input_to_top = into_wiper
    top_to_presence = at_treble_top - input_to_top
    input_to_presence = at_presence - top_to_presence
    from_slope = at_input - input_to_top - input_to_presence
    slope_to_mids = at_mids
    slope_to_lower_end = (weighted - 220000 * (from_slope - slope_to_mids)) / 470000
    slope_to_junction = from_slope - slope_to_mids - slope_to_lower_end
    return [
        ("I", "A", "R", sp.Integer(100000)),              # slope resistor
        ("I", "U", "C", input_to_top),
        ("I", "P", "C", input_to_presence),
        ("U", "P", "C", top_to_presence),
        ("P", None, "R", Pl),                             # presence rheostat with its 22k
        ("A", "M", "C", slope_to_mids),
        ("M", None, "R", Mh),                             # mids rheostat
        ("A", "E", "C", slope_to_lower_end),
        ("A", "J", "C", slope_to_junction),
        ("E", "J", "R", sp.Integer(470000)),
        ("J", None, "R", sp.Integer(220000)),
        ("U", "W", "R", Tm),                              # treble pot, upper part
        ("E", "W", "R", To),                              # treble pot, lower part
        ("W", "O", "R", Va),                              # volume pot, upper part
        ("O", None, "R", Vr),                             # volume pot, lower part with its parallel 1M
        ("O", None, "R", CLEAN_LOAD),
        ("O", "X", "R", CLEAN_LOAD_BRANCH),               # load branch
        ("X", None, "C", load_branch_capacitance),
    ]


OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dsp", "amps",
                      "UberschallTonestackFormulas.cpp")


def transfer(netlist, input_node, output_node, source=R):
    """Scaled denominator and numerator (without the constant scale) as polynomials in s."""
    # Nodes in the order the netlist names them.
    nodes = list(dict.fromkeys(n for a, b, _, _ in netlist for n in (a, b) if n is not None))
    index = {n: i for i, n in enumerate(nodes)}
    resistances = [source] + [value for _, _, kind, value in netlist if kind == "R"]
    conductances = {}

    def conductance(r):
        if r.is_Symbol:
            return conductances.setdefault(r, sp.Symbol("g_" + r.name))
        return 1 / r

    Y = sp.zeros(len(nodes), len(nodes))
    rhs = sp.zeros(len(nodes), 1)
    Y[index[input_node], index[input_node]] += conductance(source)
    rhs[index[input_node]] += conductance(source)
    for a, b, kind, value in netlist:
        y = s * value if kind == "C" else conductance(value)
        Y[index[a], index[a]] += y
        if b is not None:
            Y[index[b], index[b]] += y
            Y[index[a], index[b]] -= y
            Y[index[b], index[a]] -= y

    fixed = sp.Mul(*[r for r in resistances if not r.is_Symbol])

    # The determinant in the conductances of the symbolic resistances, each at most to the first
    # power; times every resistance, a term keeps each resistance whose conductance it lacks.
    def scaled_determinant(matrix):
        # The last coefficient of the characteristic polynomial, division-free over integer entries.
        variables = sorted(matrix.free_symbols, key=str)
        common = sp.ilcm(*[c.q for entry in matrix for c in sp.Poly(entry, *variables).coeffs()])
        m = DomainMatrix.from_Matrix((matrix * common).applyfunc(sp.expand))
        det = m.domain.to_sympy(m.charpoly()[-1] * (-1) ** m.shape[0]) / sp.Integer(common) ** m.shape[0]
        if not conductances:
            return sp.Poly(sp.expand(det * fixed), s)
        total = 0
        for powers, coefficient in sp.Poly(det, *conductances.values()).terms():
            term = coefficient * fixed
            for r, power in zip(conductances, powers):
                if power == 0:
                    term *= r
            total += term
        return sp.Poly(sp.expand(total), s)

    Yo = Y.copy()
    Yo[:, index[output_node]] = rhs
    return scaled_determinant(Y), scaled_determinant(Yo)


def lead_stack():
    den, num = transfer(LEAD_NETLIST, "I", "O")
    return den * LEAD_SCALE, num * LEAD_SCALE


def clean_stack():
    # The load branch capacitance enters N6 as a factor: solve it at one set of part values.
    dc = CLEAN_K * ((To + Va) * Vr + CLEAN_LOAD * (To + Va) + (CLEAN_LOAD + 690000) * Vr + 690000 * CLEAN_LOAD)
    n6 = CLEAN_N6_MH * (Mh + To) * Pl * Vr + CLEAN_N6_MH / 100000 * Mh * Pl * Tm * Vr + Q(
        "6.60835873972e-35") * Mh * Pl * To * Vr
    point = dict(zip(CLEAN_PARTS, (5000, 12500, 140000, 30000, 190000, 200000, 800000)))
    unit = Q(1, 10**12)
    numbers = [(a, b, kind, sp.sympify(value).subs(point)) for a, b, kind, value in clean_netlist(unit)]
    den, num = transfer(numbers, "I", "O", sp.Integer(point[R]))
    scale = dc.subs(point) / den.coeff_monomial(1)
    capacitance = unit * n6.subs(point) / (num.coeff_monomial(s**6) * scale)

    den, num = transfer(clean_netlist(capacitance), "I", "O")
    den, num = den * scale, num * scale
    n1 = (CLEAN_N1[0] + CLEAN_N1[1] * To) * Vr
    for got, wanted in ((den.coeff_monomial(1), dc), (num.coeff_monomial(s), n1), (num.coeff_monomial(s**6), n6)):
        assert matches(got, wanted, CLEAN_PARTS), "the network misses a reference row"
    return den, num


def matches(got, wanted, parts):
    """Whether two polynomials have the same terms with coefficients within 1e-9 of each other."""
    got, wanted = sp.Poly(got, *parts).as_dict(), sp.Poly(wanted, *parts).as_dict()
    return got.keys() == wanted.keys() and all(abs(got[m] - c) <= abs(c) / 10**9 for m, c in wanted.items())


def c_expression(expr, parts):
    poly = sp.Poly(expr, *parts)
    terms = []
    for monomial, coefficient in sorted(poly.terms()):
        factors = [sp.ccode(sp.Float(coefficient, 17))] + [
            str(k) for k, p in zip(parts, monomial) for _ in range(p)]
        terms.append(" * ".join(factors))
    return " +\n           ".join(terms) if terms else "0.0"


def function(name, parts_type, parts, order, den, num):
    names = ", ".join("%s = p.%s" % (p, p) for p in parts)
    lines = ["void %s(const %s& p, double* D, double* N)" % (name, parts_type),
             "{",
             "    const double %s;" % names]
    for symbol, poly in (("D", den), ("N", num)):
        for k in range(order + 1):
            lines.append("    %s[%d] = %s;" % (symbol, k, c_expression(poly.coeff_monomial(s**k), parts)))
    lines += ["}", ""]
    return lines


def source():
    lines = ["// Generated by tools/tonestackformulas/generate.py from the tone stacks' netlists; do not edit.",
             "",
             '#include "dsp/amps/UberschallTonestackFormulas.h"',
             "",
             "namespace Vantor",
             "{",
             ""]
    lines += function("uberschallLeadTonestackCoefficients", "UberschallLeadTonestackParts", LEAD_PARTS, 4,
                      *lead_stack())
    lines += function("uberschallCleanTonestackCoefficients", "UberschallCleanTonestackParts", CLEAN_PARTS, 6,
                      *clean_stack())
    lines += ["} // namespace Vantor", ""]
    return "\n".join(lines)


if __name__ == "__main__":
    text = source()
    if "--check" in sys.argv:
        with open(OUTPUT, encoding="utf-8") as f:
            sys.exit(0 if f.read() == text else 1)
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write(text)
