#pragma once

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
        : record{ p[0], p[1], p[2] }, is(p[0]), k(p[1]), g(p[2])
    {
    }

    const double* getParameters() const noexcept override { return record; }
    double current(double v1, double v2) const noexcept override;
    double dIdV2(double v1, double v2) const noexcept override;
    void currentAndDerivatives(double v1, double v2, double& i, double& didV1, double& didV2) const noexcept override;

private:
    double record[3];
    double is, k, g;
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

private:
    ShockleySymmetricAntiparallelDiodesCurrentModel symmetric;
    ShockleyAsymmetricAntiparallelDiodesCurrentModel asymmetric;
};

} // namespace Vantor
