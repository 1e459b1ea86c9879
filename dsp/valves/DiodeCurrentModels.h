#pragma once

#include "dsp/valves/Exponential.h"

#include <cmath>

namespace Vantor
{

// Current from terminal 2 to terminal 1 of a two-terminal diode network, as a
// function of the terminal voltages through Vd = V2 - V1.
class DiodeCurrentModel
{
public:
    virtual ~DiodeCurrentModel() = default;

    // The record {Is, k = 1/(n Vt), G}.
    virtual const double* getParameters() const noexcept = 0;

    virtual double current(double v1, double v2) const noexcept = 0;
    double dIdV1(double v1, double v2) const noexcept { return -dIdV2(v1, v2); }
    virtual double dIdV2(double v1, double v2) const noexcept = 0;
    virtual void currentAndDerivatives(double v1, double v2, double& i, double& didV1,
                                       double& didV2) const noexcept = 0;
};

// Two identical diodes back to back with a parallel conductance G.
class ShockleySymmetricAntiparallelDiodesCurrentModel final : public DiodeCurrentModel
{
public:
    constexpr explicit ShockleySymmetricAntiparallelDiodesCurrentModel(const double* p) noexcept
        : record{ p[0], p[1], p[2] }, is(p[0]), k(p[1]), g(p[2]), twiceG(2.0 * p[2]), isK(p[0] * p[1]),
          isKK(p[0] * p[1] * p[1]), isKKK(p[0] * p[1] * p[1] * p[1])
    {
    }

    const double* getParameters() const noexcept override { return record; }
    double current(double v1, double v2) const noexcept override;
    double dIdV2(double v1, double v2) const noexcept override;
    void currentAndDerivatives(double v1, double v2, double& i, double& didV1, double& didV2) const noexcept override;

    // For a solver that forms the exponentials itself, from e = exp(f Vd) and 1/e (f the exponent factor): the
    // current is the linear conductance times Vd plus the exponential current, dI/dV2 that conductance plus the
    // exponential slope; d2I/dV2^2 and d3I/dV2^3 come from the same pair. The factors of 2 and 1/2 are folded into
    // the constants. Keeping the linear part apart lets a solver add it to its own conductance once a sample.
    double getExponentFactor() const noexcept { return k; }
    double getLinearConductance() const noexcept { return twiceG; }
    void evaluateExponential(double e, double inverseE, double& i, double& didV2) const noexcept
    {
        i = is * (e - inverseE);
        didV2 = isK * (e + inverseE);
    }
    double curvature(double e, double inverseE) const noexcept { return isKK * (e - inverseE); }
    double thirdDerivative(double e, double inverseE) const noexcept { return isKKK * (e + inverseE); }
    // About the voltage beyond which the diodes alone would carry more than the current i (of its sign).
    double voltageBound(double i) const noexcept
    {
        return std::copysign(roughLogarithm(1.0 + std::abs(i) / is) / k, i);
    }

private:
    double record[3];
    double is, k, g;
    double twiceG, isK, isKK, isKKK;
};

// One diode forwards, half the slope constant backwards, and 1.5 G in parallel.
class ShockleyAsymmetricAntiparallelDiodesCurrentModel final : public DiodeCurrentModel
{
public:
    constexpr explicit ShockleyAsymmetricAntiparallelDiodesCurrentModel(const double* p) noexcept
        : record{ p[0], p[1], p[2] }, is(p[0]), k(p[1]), halfK(p[1] / 2.0), oneAndHalfG(1.5 * p[2])
    {
    }

    const double* getParameters() const noexcept override { return record; }
    double current(double v1, double v2) const noexcept override;
    double dIdV2(double v1, double v2) const noexcept override;
    void currentAndDerivatives(double v1, double v2, double& i, double& didV1, double& didV2) const noexcept override;

    // As the symmetric pair's, with c = exp(k Vd / 2): the forward diode's exponential is c squared, the reverse
    // one's thermal voltage twice the forward one's.
    double getExponentFactor() const noexcept { return halfK; }
    double getLinearConductance() const noexcept { return oneAndHalfG; }
    void evaluateExponential(double c, double inverseC, double& i, double& didV2) const noexcept
    {
        i = is * (c * c - inverseC);
        didV2 = k * is * (0.5 * inverseC + c * c);
    }
    double curvature(double c, double inverseC) const noexcept { return k * k * is * (c * c - 0.25 * inverseC); }
    double thirdDerivative(double c, double inverseC) const noexcept
    {
        return k * k * k * is * (c * c + 0.125 * inverseC);
    }
    // About the voltage beyond which the diodes alone would carry more than the current i (of its sign).
    double voltageBound(double i) const noexcept
    {
        const double forward = roughLogarithm(1.0 + std::abs(i) / is) / k;
        return i < 0.0 ? -2.0 * forward : forward;
    }

private:
    double record[3];
    double is, k;
    double halfK, oneAndHalfG;
};

// A diode pair that offers both characteristics, so a clipper can switch between
// them without rebuilding anything.
class AntiparallelDiodesCurrentModel
{
public:
    virtual ~AntiparallelDiodesCurrentModel() = default;

    virtual const double* getParameters() const noexcept = 0;
    virtual void symmetricCurrentAndDerivatives(double v1, double v2, double& i, double& didV1,
                                                double& didV2) const noexcept = 0;
    virtual void asymmetricCurrentAndDerivatives(double v1, double v2, double& i, double& didV1,
                                                 double& didV2) const noexcept = 0;
};

class ShockleyAntiparallelDiodesCurrentModel final : public AntiparallelDiodesCurrentModel
{
public:
    // Both members are built from the one record {Is, k, G}.
    constexpr explicit ShockleyAntiparallelDiodesCurrentModel(const double* p) noexcept : symmetric(p), asymmetric(p) {}

    const double* getParameters() const noexcept override { return symmetric.getParameters(); }

    void symmetricCurrentAndDerivatives(double v1, double v2, double& i, double& didV1,
                                        double& didV2) const noexcept override
    {
        symmetric.currentAndDerivatives(v1, v2, i, didV1, didV2);
    }

    void asymmetricCurrentAndDerivatives(double v1, double v2, double& i, double& didV1,
                                         double& didV2) const noexcept override
    {
        asymmetric.currentAndDerivatives(v1, v2, i, didV1, didV2);
    }

    const ShockleySymmetricAntiparallelDiodesCurrentModel& getSymmetric() const noexcept { return symmetric; }
    const ShockleyAsymmetricAntiparallelDiodesCurrentModel& getAsymmetric() const noexcept { return asymmetric; }

private:
    ShockleySymmetricAntiparallelDiodesCurrentModel symmetric;
    ShockleyAsymmetricAntiparallelDiodesCurrentModel asymmetric;
};

} // namespace Vantor
