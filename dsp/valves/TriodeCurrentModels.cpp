/*
 * Evaluates the plate and grid current laws of a triode with their partial derivatives, and solves
 * the grid node in closed form. The laws work on voltages relative to the cathode, so a cathode
 * slope follows from the other two. A Newton solve enters through currentAndDerivatives, which
 * either falls back on the base class or is overridden to share work; an override must keep to the
 * same law as the single operations. Nothing here changes a law's fields, so calls do not depend
 * on their order.
 */
#include "dsp/valves/TriodeCurrentModels.h"

#include "dsp/valves/GatheredLawCall.h"

#include <algorithm>
#include <cmath>

namespace Vantor
{

namespace
{
// ln(1 + e^x) and its slope e^x / (1 + e^x). Beyond the point where e^x overflows
// the function is x to double precision, so it continues as x with slope 1 rather
// than turning infinite and poisoning Newton steps with inf/inf.
struct Softplus
{
    explicit Softplus(double x) noexcept
    {
        // e^x overflows a little above x = 709, so 700 leaves a margin; there ln(1 + e^x) already
        // equals x in double precision, and the switch makes no jump.
        if (x > 700.0)
        {
            value = x;
            slope = 1.0;
        }
        else
        {
            const double e = std::exp(x);
            value = std::log(1.0 + e);
            slope = e / (1.0 + e);
        }
    }

    double value, slope;
};

} // namespace

// Moving all three voltages by the same amount leaves the current unchanged, so the three slopes
// sum to zero: 2 for the grid and 0.5 for the plate give -2.5 here.
double TriodePlateCurrentModel::dIdVk(double vg, double vk, double vp) const noexcept
{
    return -(dIdVg(vg, vk, vp) + dIdVp(vg, vk, vp));
}

void TriodePlateCurrentModel::currentAndDerivatives(double vg, double vk, double vp, double& i, double& didVg,
                                                    double& didVk, double& didVp) const noexcept
{
    gatherLawCall(*this, vg, vk, vp, i, didVg, didVk, didVp);
}

double TriodeGridCurrentModel::dIdVk(double vg, double vk, double vp) const noexcept
{
    return -(dIdVg(vg, vk, vp) + dIdVp(vg, vk, vp));
}

void TriodeGridCurrentModel::currentAndDerivatives(double vg, double vk, double vp, double& i, double& didVg,
                                                   double& didVk, double& didVp) const noexcept
{
    gatherLawCall(*this, vg, vk, vp, i, didVg, didVk, didVp);
}

double KorenTriodePlateCurrentModel::current(double vg, double vk, double vp) const noexcept
{
    const double vgk = vg - vk, vpk = vp - vk;
    const double s = std::sqrt(kvb + vpk * vpk);
    const double e1 = (vpk / kp) * std::log1p(std::exp(kp * (1.0 / mu + (vgk + vct) / s)));
    // With kp positive, a plate at or below the cathode makes e1 zero or negative. The test keeps
    // such a base away from pow, which gives NaN for a negative base and a fractional exponent.
    return e1 > 0.0 ? 2.0 * std::pow(e1, ex) / kg1 : 0.0;
}

double KorenTriodePlateCurrentModel::dIdVg(double vg, double vk, double vp) const noexcept
{
    const double vgk = vg - vk, vpk = vp - vk;
    const double s = std::sqrt(kvb + vpk * vpk);
    const double e = std::exp(kp * (1.0 / mu + (vgk + vct) / s));
    const double l = std::log1p(e);
    if ((vpk / kp) * l <= 0.0)
        return 0.0;
    // Chain rule through l alone: its slope over vg is kp / s * e / (1 + e), while vpk / kp stays
    // constant.
    return 2.0 * ex * kp * std::pow(vpk / kp, ex) * std::pow(l, ex - 1.0) * e / ((1.0 + e) * s * kg1);
}

double KorenTriodePlateCurrentModel::dIdVp(double vg, double vk, double vp) const noexcept
{
    const double vgk = vg - vk, vpk = vp - vk;
    const double s = std::sqrt(kvb + vpk * vpk);
    const double e = std::exp(kp * (1.0 / mu + (vgk + vct) / s));
    const double l = std::log1p(e);
    const double e1 = (vpk / kp) * l;
    if (e1 <= 0.0)
        return 0.0;
    // The first term comes from the factor vpk in e1, the second from vpk inside s, where 1 / s
    // has the slope -vpk / s^3. The division by vpk is reached only when e1 is positive, hence
    // with vpk nonzero.
    return 2.0 * ex * std::pow(e1, ex) / (vpk * kg1) - 2.0 * ex * kp * vpk * (vgk + vct) * std::pow(vpk / kp, ex) *
                                                           std::pow(l, ex - 1.0) * e / ((1.0 + e) * s * s * s * kg1);
}

void KorenTriodePlateCurrentModel::currentAndDerivatives(double vg, double vk, double vp, double& i, double& didVg,
                                                         double& didVk, double& didVp) const noexcept
{
    const double vgk = vg - vk, vpk = vp - vk;
    const double s = std::sqrt(kvb + vpk * vpk);
    const double h = kp * ((vgk + vct) / s + invMu);

    // Tangent line above 400 and a tiny substitute below -400 keep the exponential finite.
    double e;
    // At h = 401 the tangent gives 2 * e^400, so l is about 400.69 instead of 401. The lower
    // branch cannot divide by zero, because h is strictly below -400 there.
    if (h > 400.0)
        e = 5.221469689764144e173 * (h - 399.0);
    else if (h < -400.0)
        e = 7.04551520987685e-175 / -(h + 400.0);
    else
        e = std::exp(h);

    // log1p: in cut-off, ln(1 + e) formed as written rounds to whole multiples of 2^-52, so the current
    // would stop falling in steps and a transfer curve's walk would stop where the current still moves.
    const double l = std::log1p(e);
    const double e1 = vpk * invKp * l;

    // Written as a negated test so that a NaN also ends here, with zero current and slopes.
    if (!(e1 > 0.0))
    {
        i = didVg = didVk = didVp = 0.0;
        return;
    }

    const double vpkOverKp = vpk * invKp;
    // Both powers are taken at ex - 1 and raised to ex by one more product with their base, so two
    // pow calls serve all four results.
    const double p = std::pow(vpkOverKp, ex - 1.0);
    const double q = std::pow(l, ex - 1.0);
    const double invS = 1.0 / s;
    const double invS3 = invS * invS * invS;
    // e is multiplied in here and divided by 1 + e only later, so it has to stay far enough below
    // overflow to leave room for the other factors.
    const double common = 2.0 * ex * kp * p * vpkOverKp * q * e;

    i = 2.0 * p * vpkOverKp * l * q * invKg1;
    didVg = common * invS * invKg1 / (1.0 + e);
    // Minus the sum of the other two slopes, written out; the vpk in i * ex / vpk cancels against
    // the one in i.
    didVk = common * (vpk * (vgk + vct) * invS3 - invS) * invKg1 / (1.0 + e) - 2.0 * p * ex * l * q * invKp * invKg1;
    didVp = i * ex / vpk - common * (vgk + vct) * vpk * invS3 * invKg1 / (1.0 + e);
}

double CohenTriodePlateCurrentModel::current(double vg, double vk, double vp) const noexcept
{
    const double vgk = vg - vk, vpk = vp - vk;
    // Keeping kvb2 * kvb2 below 4 * kvb makes this radicand positive at every vpk.
    const double s = std::sqrt(kvb + kvb2 * vpk + vpk * vpk);
    const double e1 = (vpk / kp) * std::log(1.0 + std::exp(kp * (1.0 / mu + (vgk + vct) / s)));
    return e1 > 0.0 ? 2.0 * std::pow(e1, ex) / kg1 : 0.0;
}

double CohenTriodePlateCurrentModel::dIdVg(double vg, double vk, double vp) const noexcept
{
    const double vgk = vg - vk, vpk = vp - vk;
    const double s = std::sqrt(kvb + kvb2 * vpk + vpk * vpk);
    const double e = std::exp(kp * (1.0 / mu + (vgk + vct) / s));
    const double l = std::log(1.0 + e);
    if ((vpk / kp) * l <= 0.0)
        return 0.0;
    return 2.0 * ex * kp * std::pow(vpk / kp, ex) * std::pow(l, ex - 1.0) * e / ((1.0 + e) * s * kg1);
}

double CohenTriodePlateCurrentModel::dIdVp(double vg, double vk, double vp) const noexcept
{
    const double vgk = vg - vk, vpk = vp - vk;
    const double s = std::sqrt(kvb + kvb2 * vpk + vpk * vpk);
    const double e = std::exp(kp * (1.0 / mu + (vgk + vct) / s));
    const double l = std::log(1.0 + e);
    const double e1 = (vpk / kp) * l;
    if (e1 <= 0.0)
        return 0.0;
    // The slope of s is now (2 * vpk + kvb2) / (2 * s). With kvb2 = 0 the second term reduces to
    // the one of the law without the linear term.
    return 2.0 * ex * std::pow(e1, ex) / (vpk * kg1) - 2.0 * ex * kp * (vgk + vct) * std::pow(vpk / kp, ex) *
                                                           std::pow(l, ex - 1.0) * e * (2.0 * vpk + kvb2) /
                                                           ((1.0 + e) * 2.0 * s * s * s * kg1);
}

double VantorTriodePlateCurrentModel::current(double vg, double vk, double vp) const noexcept
{
    const double vgk = vg - vk, vpk = vp - vk;
    // The drive voltage, with cut-off at or below 0. With mu = 100 and kq = v0 = 0, a vpk of 250
    // gives b = 50 at vgk = -2 and b = -50, so no current, at vgk = -3.
    const double b = kq * vgk * vgk + mu * vgk + v0 + vpk;
    if (b <= 0.0)
        return 0.0;
    return vpk / (vpk + vn) * (gs * vgk + g0) * std::sqrt(b * b * b);
}

double VantorTriodePlateCurrentModel::dIdVg(double vg, double vk, double vp) const noexcept
{
    const double vgk = vg - vk, vpk = vp - vk;
    const double b = kq * vgk * vgk + mu * vgk + v0 + vpk;
    if (b <= 0.0)
        return 0.0;
    const double rootB = std::sqrt(b);
    // Product rule: vgk acts through the perveance, with slope gs, and through b, with slope 2 *
    // kq * vgk + mu.
    return vpk / (vpk + vn) * (gs * b * rootB + 1.5 * (gs * vgk + g0) * rootB * (2.0 * kq * vgk + mu));
}

double VantorTriodePlateCurrentModel::dIdVp(double vg, double vk, double vp) const noexcept
{
    const double vgk = vg - vk, vpk = vp - vk;
    const double b = kq * vgk * vgk + mu * vgk + v0 + vpk;
    if (b <= 0.0)
        return 0.0;
    const double rootB = std::sqrt(b);
    const double perveance = gs * vgk + g0;
    const double i = vpk / (vpk + vn) * perveance * b * rootB;
    // The first term is the slope of the knee factor, vn / (vpk + vn)^2, formed from the current:
    // for vpk = 90 and vn = 10, (1 - 0.9) / 100 equals 10 / 100^2. The second is the slope through
    // b, which moves one to one with vpk.
    return (perveance * b * rootB - i) / (vn + vpk) + 1.5 * vpk * perveance * rootB / (vn + vpk);
}

double CohenTriodeGridCurrentModel::current(double vg, double vk, double vp) const noexcept
{
    const double s = std::pow(Softplus(cg * (vg - vk - vth)).value, xi);
    const double f = 1.0 / (1.0 + kpv * (vp - vk)) + 1.0 / k;
    // The plate factor turns negative once 1 + kpv * (vp - vk) is slightly below zero; the current
    // is then clipped at 0.
    return std::max(s * f, 0.0);
}

double CohenTriodeGridCurrentModel::dIdVg(double vg, double vk, double vp) const noexcept
{
    const Softplus sp(cg * (vg - vk - vth));
    const double f = 1.0 / (1.0 + kpv * (vp - vk)) + 1.0 / k;
    // Follows the clipping in current, so that slope and current vanish together. It also returns
    // before pow meets a zero base, which happens when the softplus rounds to 0 deep in cut-off.
    if (!(std::pow(sp.value, xi) * f > 0.0))
        return 0.0;
    return cg * xi * std::pow(sp.value, xi - 1.0) * sp.slope * f;
}

double CohenTriodeGridCurrentModel::dIdVp(double vg, double vk, double vp) const noexcept
{
    const double s = std::pow(Softplus(cg * (vg - vk - vth)).value, xi);
    const double plate = 1.0 + kpv * (vp - vk);
    // 1 / k has no slope over vp, but it belongs in the test because the clipping acts on the
    // whole factor.
    if (!(s * (1.0 / plate + 1.0 / k) > 0.0))
        return 0.0;
    return -kpv * s / (plate * plate);
}

double CohenTriodeGridCurrentModel::solveGridNode(double& v, double vk, double r, double g) const noexcept
{
    // With the source below the cathode no current flows and v stays as it came in.
    if (vk > v)
        return 0.0;
    const double vIn = v;
    // Uses the fixed quadratic fit, not this law's own record, and needs a nonzero r. At v = vk
    // the radicand is the square of 250000 + 97 * r, so v comes out as vk and the solve joins the
    // early return without a step.
    v = quadraticGridNodeNumerator(v, vk, r) / (7693.0 * r);
    return g * (vIn - v);
}

double ZoelzerTriodeGridCurrentModel::current(double vg, double vk, double) const noexcept
{
    // Dividing the softplus by cg makes it approach vg - vk itself at high drive, where the
    // current tends to gg * (vg - vk)^xi + ig0; deep in cut-off ig0 remains.
    return gg * std::pow((1.0 / cg) * Softplus(cg * (vg - vk)).value, xi) + ig0;
}

double ZoelzerTriodeGridCurrentModel::dIdVg(double vg, double vk, double) const noexcept
{
    const Softplus sp(cg * (vg - vk));
    // cg^(1 - xi) joins the (1 / cg)^xi of the law with the cg that the softplus argument
    // contributes.
    return gg * xi * std::pow(cg, 1.0 - xi) * std::pow(sp.value, xi - 1.0) * sp.slope;
}

double ZoelzerTriodeGridCurrentModel::dIdVp(double, double, double) const noexcept
{
    return 0.0;
}

double ZoelzerTriodeGridCurrentModel::dIdVk(double vg, double vk, double vp) const noexcept
{
    return -dIdVg(vg, vk, vp);
}

void ZoelzerTriodeGridCurrentModel::currentAndDerivatives(double vg, double vk, double, double& i, double& didVg,
                                                          double& didVk, double& didVp) const noexcept
{
    // One softplus serves current and slope; both formulas must stay equal to those in current and
    // dIdVg.
    const Softplus sp(cg * (vg - vk));
    i = gg * std::pow((1.0 / cg) * sp.value, xi) + ig0;
    didVg = gg * xi * std::pow(cg, 1.0 - xi) * std::pow(sp.value, xi - 1.0) * sp.slope;
    didVk = -didVg;
    didVp = 0.0;
}

double QuadraticToLinearTriodeGridCurrentModel::current(double vg, double vk, double) const noexcept
{
    const double x = vg - vk;
    if (x <= 0.0)
        return c0;
    if (x < vKnee)
        return c2 * x * x + c1 * x + c0;
    // Starts from the quadratic's own value and slope at the knee, so neither jumps. With c2 = 2,
    // c1 = 1, c0 = 0 and vKnee = 0.5 the knee has current 1 and slope 3, and x = 1 gives 2.5.
    return (x - vKnee) * kneeSlope + kneeCurrent;
}

double QuadraticToLinearTriodeGridCurrentModel::dIdVg(double vg, double vk, double) const noexcept
{
    const double x = vg - vk;
    if (x <= 0.0)
        return 0.0;
    return x < vKnee ? 2.0 * c2 * x + c1 : kneeSlope;
}

double QuadraticToLinearTriodeGridCurrentModel::dIdVp(double, double, double) const noexcept
{
    return 0.0;
}

double QuadraticToLinearTriodeGridCurrentModel::dIdVk(double vg, double vk, double vp) const noexcept
{
    return -dIdVg(vg, vk, vp);
}

double QuadraticToLinearTriodeGridCurrentModel::solveGridNode(double& v, double vk, double r, double g) const noexcept
{
    const double vIn = v;
    const double d = v - vk;

    // Each branch solves v + r * I(v - vk) = vIn for one piece of the law. The quadratic takes the
    // root that tends to d as r goes to 0: c2 = r = 1, c1 = c0 = 0 and d = 2 give (3 - 1) / 2 = 1,
    // a current of 1 and a drop of 1. It divides by c2 * r, hence the separate branch for c2 = 0
    // and the need for a nonzero r.
    if (d <= 0.0)
        v = v - r * c0;
    else if (d >= vKnee)
        v = (v + r * kneeSlope * vk + r * (kneeSlope * vKnee - kneeCurrent)) / (1.0 + r * kneeSlope);
    else if (c2 == 0.0)
        v = (v + r * c1 * vk - r * c0) / (1.0 + r * c1); // the quadratic piece degenerates to a line
    else
        v = vk + (std::sqrt(1.0 + 2.0 * c1 * r + (c1 * c1 - 4.0 * c2 * c0) * r * r + 4.0 * c2 * r * d) - 1.0 - c1 * r) /
                     (2.0 * c2 * r);

    // The current is the drop across r times g = 1 / r; below the cathode this gives c0.
    return g * (vIn - v);
}

} // namespace Vantor
