/*
 * Evaluates the plate, screen and control-grid current of a pentode and the partial derivatives
 * that a Newton solver needs for its Jacobian. The base classes build the combined call from the
 * single operations, while the concrete laws override it to compute shared exponentials and powers
 * once. The laws see only voltage differences to the cathode, so each cathode derivative follows
 * from the others. No call changes a model, so calls may come in any order.
 */
#include "dsp/valves/PentodeCurrentModels.h"

#include "dsp/valves/GatheredLawCall.h"

#include <cmath>

namespace Vantor
{

void PentodePlateCurrentModel::currentAndDerivatives(double vg, double vk, double vp, double vg2, double& i,
                                                     double& didVg, double& didVk, double& didVp,
                                                     double& didVg2) const noexcept
{
    // The parameters arrive with the plate before the screen but go on with the screen first, as
    // do the two matching derivatives. Swapping only one of the pairs would still compile, since
    // they are plain doubles.
    gatherLawCall(*this, vg, vk, vg2, vp, i, didVg, didVk, didVg2, didVp);
}

void PentodeScreenCurrentModel::currentAndDerivatives(double vg, double vk, double vg2, double vp, double& i,
                                                      double& didVg, double& didVk, double& didVg2,
                                                      double& didVp) const noexcept
{
    gatherLawCall(*this, vg, vk, vg2, vp, i, didVg, didVk, didVg2, didVp);
}

void PentodeGridCurrentModel::currentAndDerivatives(double vg, double vk, double vg2, double vp, double& i,
                                                    double& didVg, double& didVk, double& didVg2,
                                                    double& didVp) const noexcept
{
    gatherLawCall(*this, vg, vk, vg2, vp, i, didVg, didVk, didVg2, didVp);
}

// E1 = (Vg2k/Kp) ln(1 + e), e = exp (Kp (1/mu + (Vgk + Vct)/Vg2k)), with the logistic
// factor e/(1 + e) and the bracket of dE1/dVg2. conducting is false where the law
// gives no current (E1 <= 0, including a screen at or below the cathode, where the
// exponent is not even defined).
struct KorenPentodePlateCurrentModel::Terms
{
    bool conducting;
    double e1, logistic, screenBracket;
};

KorenPentodePlateCurrentModel::Terms KorenPentodePlateCurrentModel::terms(double vg, double vk,
                                                                          double vg2) const noexcept
{
    const double vgk = vg - vk, vg2k = vg2 - vk;
    // This must come before the division: at zero screen-to-cathode voltage the ratio is
    // undefined, and below zero its sign would flip.
    if (vg2k <= 0.0)
        return { false, 0.0, 0.0, 0.0 };

    const double ratio = (vgk + vct) / vg2k;
    const double e = std::exp(kp * (1.0 / mu + ratio));

    Terms t;
    // In this limit e1 is Vg2k times (1/mu + ratio), which multiplies out to the sum below. The
    // bracket shrinks to (1/mu + ratio) - ratio, hence 1/mu.
    if (std::isinf(e))
    {
        // ln(1 + e) has become its asymptote Kp (1/mu + ratio).
        t.e1 = vg2k / mu + (vgk + vct);
        t.logistic = 1.0;
        t.screenBracket = 1.0 / mu;
    }
    else
    {
        // When e is too small to change 1.0, the logarithm is exactly 0, so e1 is 0 and the tube
        // counts as cut off.
        const double l = std::log(1.0 + e);
        t.e1 = (vg2k / kp) * l;
        t.logistic = e / (1.0 + e);
        t.screenBracket = l / kp - ratio * t.logistic;
    }
    // Written as a negated test so that a NaN counts as conducting and reaches the caller instead
    // of turning into a current of 0.
    t.conducting = !(t.e1 <= 0.0);
    return t;
}

double KorenPentodePlateCurrentModel::current(double vg, double vk, double vg2, double vp) const noexcept
{
    const Terms t = terms(vg, vk, vg2);
    if (!t.conducting)
        return 0.0;
    // The arctangent gives 0 with the plate at cathode potential and changes sign below it. Far
    // above, it levels off at pi/2, so the current saturates at pi * e1^ex / kg1.
    return 2.0 * std::pow(t.e1, ex) / kg1 * std::atan((vp - vk) / kvb);
}

double KorenPentodePlateCurrentModel::dIdVp(double vg, double vk, double vg2, double vp) const noexcept
{
    const Terms t = terms(vg, vk, vg2);
    if (!t.conducting)
        return 0.0;
    const double u = (vp - vk) / kvb;
    // Only the arctangent depends on the plate voltage; its slope is 1 / (kvb (1 + u²)).
    return 2.0 * std::pow(t.e1, ex) / (kg1 * kvb * (1.0 + u * u));
}

double KorenPentodePlateCurrentModel::dIdVg2(double vg, double vk, double vg2, double vp) const noexcept
{
    const Terms t = terms(vg, vk, vg2);
    if (!t.conducting)
        return 0.0;
    // Chain rule through e1: the power contributes ex * e1^(ex - 1), and screenBracket is the
    // slope of e1 against the screen voltage.
    return (2.0 * ex / kg1) * std::pow(t.e1, ex - 1.0) * t.screenBracket * std::atan((vp - vk) / kvb);
}

double KorenPentodePlateCurrentModel::dIdVg(double vg, double vk, double vg2, double vp) const noexcept
{
    const Terms t = terms(vg, vk, vg2);
    if (!t.conducting)
        return 0.0;
    return (2.0 * ex / kg1) * std::pow(t.e1, ex - 1.0) * t.logistic * std::atan((vp - vk) / kvb);
}

double KorenPentodePlateCurrentModel::dIdVk(double vg, double vk, double vg2, double vp) const noexcept
{
    // Raising all four electrodes together leaves the current unchanged, so the four partial
    // derivatives sum to zero.
    return -(dIdVg(vg, vk, vg2, vp) + dIdVg2(vg, vk, vg2, vp) + dIdVp(vg, vk, vg2, vp));
}

// Repeats the expressions of the single operations with the same grouping and order of sums.
// Regrouping a product here would break the bit-for-bit match that the base class promises.
void KorenPentodePlateCurrentModel::currentAndDerivatives(double vg, double vk, double vp, double vg2, double& i,
                                                          double& didVg, double& didVk, double& didVp,
                                                          double& didVg2) const noexcept
{
    const Terms t = terms(vg, vk, vg2);
    if (!t.conducting)
    {
        i = didVg = didVk = didVp = didVg2 = 0.0;
        return;
    }

    const double u = (vp - vk) / kvb;
    const double power = std::pow(t.e1, ex);
    const double angle = std::atan(u);
    const double slope = (2.0 * ex / kg1) * std::pow(t.e1, ex - 1.0);

    i = 2.0 * power / kg1 * angle;
    didVp = 2.0 * power / (kg1 * kvb * (1.0 + u * u));
    didVg2 = slope * t.screenBracket * angle;
    didVg = slope * t.logistic * angle;
    didVk = -(didVg + didVg2 + didVp);
}

double KorenPentodeScreenCurrentModel::current(double vg, double vk, double vg2, double) const noexcept
{
    const double b = (vg2 - vk) / mu + (vg - vk);
    // Guards the logarithm below. With mu = 8, Vg2k = 400 and Vgk = -45, b is 50 - 45 = 5 and
    // current flows; at Vgk = -50 it is 0 and the tube is cut off.
    if (b <= 0.0)
        return 0.0;
    // Equals b^ex, but may differ from std::pow in the last bit, so the combined call has to use
    // this same form.
    return std::exp(std::log(b) * ex) / kg2;
}

double KorenPentodeScreenCurrentModel::dIdVp(double, double, double, double) const noexcept
{
    return 0.0;
}

double KorenPentodeScreenCurrentModel::dIdVg(double vg, double vk, double vg2, double) const noexcept
{
    const double b = (vg2 - vk) / mu + (vg - vk);
    if (b <= 0.0)
        return 0.0;
    return ex * std::pow(b, ex - 1.0) / kg2;
}

double KorenPentodeScreenCurrentModel::dIdVg2(double vg, double vk, double vg2, double vp) const noexcept
{
    // A volt on the screen moves b by only 1/mu of what a volt on the grid does.
    return dIdVg(vg, vk, vg2, vp) / mu;
}

double KorenPentodeScreenCurrentModel::dIdVk(double vg, double vk, double vg2, double vp) const noexcept
{
    // The cathode enters b twice, directly and through the screen difference. With mu = 8 its
    // derivative is -1.125 times the grid's.
    return -(1.0 + 1.0 / mu) * dIdVg(vg, vk, vg2, vp);
}

void KorenPentodeScreenCurrentModel::currentAndDerivatives(double vg, double vk, double vg2, double, double& i,
                                                           double& didVg, double& didVk, double& didVg2,
                                                           double& didVp) const noexcept
{
    // Set ahead of the cut-off test so that both ways out leave it defined.
    didVp = 0.0;
    const double b = (vg2 - vk) / mu + (vg - vk);
    if (b <= 0.0)
    {
        i = didVg = didVk = didVg2 = 0.0;
        return;
    }

    i = std::exp(std::log(b) * ex) / kg2;
    didVg = ex * std::pow(b, ex - 1.0) / kg2;
    didVg2 = didVg / mu;
    didVk = -(1.0 + 1.0 / mu) * didVg;
}

double ZoelzerPentodeGridCurrentModel::current(double vg, double vk, double, double) const noexcept
{
    // Well below cut-off the exponential vanishes against 1 and, for a positive xi, only ig0
    // remains; the current therefore rests at ig0 rather than at 0.
    return gg * std::pow((1.0 / cg) * std::log(1.0 + std::exp(cg * (vg - vk))), xi) + ig0;
}

double ZoelzerPentodeGridCurrentModel::dIdVp(double, double, double, double) const noexcept
{
    return 0.0;
}

double ZoelzerPentodeGridCurrentModel::dIdVg2(double, double, double, double) const noexcept
{
    return 0.0;
}

double ZoelzerPentodeGridCurrentModel::dIdVg(double vg, double vk, double, double) const noexcept
{
    const double e = std::exp(cg * (vg - vk));
    // The factor cg^(1 - xi) collects the 1/cg inside the power and the cg from differentiating
    // the exponential. Once e is infinite, the final quotient turns the result into NaN.
    return gg * xi * std::pow(cg, 1.0 - xi) * std::pow(std::log(1.0 + e), xi - 1.0) * e / (1.0 + e);
}

double ZoelzerPentodeGridCurrentModel::dIdVk(double vg, double vk, double vg2, double vp) const noexcept
{
    return -dIdVg(vg, vk, vg2, vp);
}

void ZoelzerPentodeGridCurrentModel::currentAndDerivatives(double vg, double vk, double, double, double& i,
                                                           double& didVg, double& didVk, double& didVg2,
                                                           double& didVp) const noexcept
{
    const double e = std::exp(cg * (vg - vk));
    const double l = std::log(1.0 + e);
    i = gg * std::pow((1.0 / cg) * l, xi) + ig0;
    didVg = gg * xi * std::pow(cg, 1.0 - xi) * std::pow(l, xi - 1.0) * e / (1.0 + e);
    // The law depends on Vg - Vk alone, so the cathode derivative is the exact negative of the
    // grid's.
    didVk = -didVg;
    didVg2 = didVp = 0.0;
}

} // namespace Vantor
