/*
 * Evaluates current and slopes of the two Shockley pairs from the voltage difference alone. The
 * single-value methods compute their exponentials directly, while the combined ones take one
 * exponential and its reciprocal, pass both to the header's evaluateExponential and add the linear
 * conductance's share. No call changes the model.
 */
#include "dsp/valves/DiodeCurrentModels.h"

#include <cmath>

namespace Vantor
{

double ShockleySymmetricAntiparallelDiodesCurrentModel::current(double v1, double v2) const noexcept
{
    const double vd = v2 - v1;
    // Twice the sinh is the difference of the two exponentials, so this matches the combined
    // call's is * (e - 1/e) up to rounding.
    return 2.0 * (is * std::sinh(k * vd) + g * vd);
}

double ShockleySymmetricAntiparallelDiodesCurrentModel::dIdV2(double v1, double v2) const noexcept
{
    return 2.0 * (is * k * std::cosh(k * (v2 - v1)) + g);
}

void ShockleySymmetricAntiparallelDiodesCurrentModel::currentAndDerivatives(double v1, double v2, double& i,
                                                                            double& didV1, double& didV2) const noexcept
{
    const double vd = v2 - v1;
    const double e = std::exp(k * vd);
    double exponentialCurrent, exponentialSlope;
    evaluateExponential(e, 1.0 / e, exponentialCurrent, exponentialSlope);
    i = twiceG * vd + exponentialCurrent;
    didV2 = exponentialSlope + twiceG;
    didV1 = -didV2;
}

double ShockleyAsymmetricAntiparallelDiodesCurrentModel::current(double v1, double v2) const noexcept
{
    const double vd = v2 - v1;
    return is * (std::exp(k * vd) - std::exp(-halfK * vd)) + oneAndHalfG * vd;
}

double ShockleyAsymmetricAntiparallelDiodesCurrentModel::dIdV2(double v1, double v2) const noexcept
{
    const double vd = v2 - v1;
    return is * k * (std::exp(k * vd) + 0.5 * std::exp(-halfK * vd)) + oneAndHalfG;
}

void ShockleyAsymmetricAntiparallelDiodesCurrentModel::currentAndDerivatives(double v1, double v2, double& i,
                                                                             double& didV1,
                                                                             double& didV2) const noexcept
{
    const double vd = v2 - v1;
    // One exponential at half the slope constant serves both diodes: at k * vd = 2, c is e, its
    // square the forward e^2 and its reciprocal the reverse e^-1.
    const double c = std::exp(halfK * vd);
    double exponentialCurrent, exponentialSlope;
    evaluateExponential(c, 1.0 / c, exponentialCurrent, exponentialSlope);
    i = oneAndHalfG * vd + exponentialCurrent;
    didV2 = exponentialSlope + oneAndHalfG;
    didV1 = -didV2;
}

} // namespace Vantor
