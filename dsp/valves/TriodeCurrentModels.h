#pragma once

#include "foundation/TwoLanes.h"

#include <emmintrin.h>

#include <cmath>

namespace Vantor
{

// Plate-current law of a triode as a function of absolute grid, cathode and plate
// voltages (only Vgk and Vpk matter). Laws are immutable once built and shared by
// every stage that uses them.
class TriodePlateCurrentModel
{
public:
    virtual ~TriodePlateCurrentModel() = default;

    // The law's own parameter record; its first value is always mu.
    virtual const double* getParameters() const noexcept = 0;

    virtual double current(double vg, double vk, double vp) const noexcept = 0;
    virtual double dIdVp(double vg, double vk, double vp) const noexcept = 0;
    virtual double dIdVg(double vg, double vk, double vp) const noexcept = 0;
    // -(dI/dVg + dI/dVp), as the law sees only differences to the cathode.
    virtual double dIdVk(double vg, double vk, double vp) const noexcept;

    // Current and its three partial derivatives; this is the call every Newton
    // iteration makes. The default gathers the single operations; laws override it
    // to share their subexpressions.
    virtual void currentAndDerivatives(double vg, double vk, double vp, double& i, double& didVg, double& didVk,
                                       double& didVp) const noexcept;
};

// Grid-current law of a triode, plus the closed-form solve of a grid fed through a
// series resistance.
class TriodeGridCurrentModel
{
public:
    virtual ~TriodeGridCurrentModel() = default;

    virtual const double* getParameters() const noexcept = 0;

    virtual double current(double vg, double vk, double vp) const noexcept = 0;
    virtual double dIdVp(double vg, double vk, double vp) const noexcept = 0;
    virtual double dIdVg(double vg, double vk, double vp) const noexcept = 0;
    // -(dI/dVg + dI/dVp), as the law sees only differences to the cathode.
    virtual double dIdVk(double vg, double vk, double vp) const noexcept;
    // The single operations gathered in one call unless a law shares their work.
    virtual void currentAndDerivatives(double vg, double vk, double vp, double& i, double& didVg, double& didVk,
                                       double& didVp) const noexcept;

    // v holds the open-circuit voltage of the source that drives the grid through R
    // (g = 1/R); it is replaced by the grid voltage, and the grid current is returned.
    virtual double solveGridNode(double& v, double vk, double r, double g) const noexcept = 0;
};

// Koren's law; record {mu, Ex, Kg1, Kp, Kvb, Vct}. The fused call guards its
// exponential, the single slots do not.
class KorenTriodePlateCurrentModel final : public TriodePlateCurrentModel
{
public:
    constexpr explicit KorenTriodePlateCurrentModel(const double* p) noexcept
        : record{ p[0], p[1], p[2], p[3], p[4], p[5] }, mu(p[0]), ex(p[1]), kg1(p[2]), kp(p[3]), kvb(p[4]), vct(p[5]),
          invMu(1.0 / p[0]), invKg1(1.0 / p[2]), invKp(1.0 / p[3])
    {
    }

    const double* getParameters() const noexcept override { return record; }
    double current(double vg, double vk, double vp) const noexcept override;
    double dIdVp(double vg, double vk, double vp) const noexcept override;
    double dIdVg(double vg, double vk, double vp) const noexcept override;
    void currentAndDerivatives(double vg, double vk, double vp, double& i, double& didVg, double& didVk,
                               double& didVp) const noexcept override;

private:
    double record[6];
    double mu, ex, kg1, kp, kvb, vct;
    double invMu, invKg1, invKp;
};

// Koren's law with a linear term under the square root; record
// {mu, Ex, Kg1, Kp, Kvb, Vct, Kvb2}.
class CohenTriodePlateCurrentModel final : public TriodePlateCurrentModel
{
public:
    constexpr explicit CohenTriodePlateCurrentModel(const double* p) noexcept
        : record{ p[0], p[1], p[2], p[3], p[4], p[5], p[6] }, mu(p[0]), ex(p[1]), kg1(p[2]), kp(p[3]), kvb(p[4]),
          vct(p[5]), kvb2(p[6])
    {
    }

    const double* getParameters() const noexcept override { return record; }
    double current(double vg, double vk, double vp) const noexcept override;
    double dIdVp(double vg, double vk, double vp) const noexcept override;
    double dIdVg(double vg, double vk, double vp) const noexcept override;

private:
    double record[7];
    double mu, ex, kg1, kp, kvb, vct, kvb2;
};

// A 3/2-power law with a plate-voltage knee and a grid-dependent perveance;
// record {mu, Gs, Vn, G0, V0, Kq}.
class VantorTriodePlateCurrentModel final : public TriodePlateCurrentModel
{
public:
    constexpr explicit VantorTriodePlateCurrentModel(const double* p) noexcept
        : record{ p[0], p[1], p[2], p[3], p[4], p[5] }, mu(p[0]), gs(p[1]), vn(p[2]), g0(p[3]), v0(p[4]), kq(p[5])
    {
    }

    const double* getParameters() const noexcept override { return record; }
    double current(double vg, double vk, double vp) const noexcept override;
    double dIdVp(double vg, double vk, double vp) const noexcept override;
    double dIdVg(double vg, double vk, double vp) const noexcept override;
    // Inline, so that a solver holding this final type solves without a call per iteration.
    void currentAndDerivatives(double vg, double vk, double vp, double& i, double& didVg, double& didVk,
                               double& didVp) const noexcept override
    {
        const double vgk = vg - vk, vpk = vp - vk;
        const double b = kq * vgk * vgk + mu * vgk + v0 + vpk;

        // A plate below its cathode draws nothing. Below -Vn the knee factor turns positive again (through a pole
        // at -Vn), which would give a Newton solve a false root there.
        if (b <= 0.0 || vpk < 0.0)
        {
            i = didVg = didVk = didVp = 0.0;
            return;
        }

        const double rootB = std::sqrt(b);
        const double b32 = b * rootB;
        const double perveance = gs * vgk + g0;
        const double inverseKnee = 1.0 / (vpk + vn); // one division for the plate factor and its slope
        const double plateFactor = vpk * inverseKnee;
        const double current = plateFactor * perveance * b32;

        if (current < 0.0)
        {
            i = didVg = didVk = didVp = 0.0;
            return;
        }

        i = current;
        didVg = plateFactor * (gs * b32 + 1.5 * perveance * rootB * (2.0 * kq * vgk + mu));
        didVp = ((perveance * b32 - current) + 1.5 * vpk * perveance * rootB) * inverseKnee;
        didVk = -(didVg + didVp);
    }

    // currentAndDerivatives from the grid-cathode and plate-cathode voltages, the current and both slopes each one
    // product from the square root: they are sqrt(b) times terms free of it, worked out while the root is. The same
    // law and branches, rounded otherwise, for a solve whose every step waits on them.
    void currentAndSlopesAfterRoot(double vgk, double vpk, double& i, double& didVg, double& didVp) const noexcept
    {
        const double b = (kq * vgk + mu) * vgk + (v0 + vpk);
        if (b <= 0.0 || vpk < 0.0)
        {
            i = didVg = didVp = 0.0;
            return;
        }

        const double rootB = std::sqrt(b);
        const double perveance = gs * vgk + g0;
        const double inverseKnee = 1.0 / (vpk + vn);
        const double plateFactor = vpk * inverseKnee;
        const double current = rootB * (plateFactor * perveance * b);
        if (current < 0.0)
        {
            i = didVg = didVp = 0.0;
            return;
        }

        i = current;
        didVg = rootB * (plateFactor * (gs * b + 1.5 * perveance * (2.0 * kq * vgk + mu)));
        // 1 - plateFactor is vn / (vpk + vn).
        didVp = rootB * ((perveance * inverseKnee) * (b * vn * inverseKnee + 1.5 * vpk));
    }

    // Two calls as the two lanes of one register, from the grid-cathode and plate-cathode voltages: each lane's
    // current and grid and plate slopes are those of currentAndDerivatives (its cathode slope is minus their sum).
    // The square root and the division of both take one instruction each.
    using Lanes = TwoLanes<double>::Type;
    void currentAndDerivatives(Lanes vgk, Lanes vpk, Lanes& i, Lanes& didVg, Lanes& didVp) const noexcept
    {
        const Lanes b = kq * vgk * vgk + mu * vgk + v0 + vpk;
        const Lanes rootB = _mm_sqrt_pd(b);
        const Lanes b32 = b * rootB;
        const Lanes perveance = gs * vgk + g0;
        const Lanes inverseKnee = 1.0 / (vpk + vn);
        const Lanes plateFactor = vpk * inverseKnee;
        const Lanes current = plateFactor * perveance * b32;
        const auto off = (b <= 0.0) | (vpk < 0.0) | (current < 0.0);
        const Lanes zero = {};
        i = off ? zero : current;
        didVg = off ? zero : plateFactor * (gs * b32 + 1.5 * perveance * rootB * (2.0 * kq * vgk + mu));
        didVp = off ? zero : ((perveance * b32 - current) + 1.5 * vpk * perveance * rootB) * inverseKnee;
    }

    // currentAndSlopesAfterRoot as the two lanes of one register: each lane's values are that call's, bit for bit.
    void currentAndSlopesAfterRoot(Lanes vgk, Lanes vpk, Lanes& i, Lanes& didVg, Lanes& didVp) const noexcept
    {
        const Lanes b = (kq * vgk + mu) * vgk + (v0 + vpk);
        const Lanes rootB = _mm_sqrt_pd(b);
        const Lanes perveance = gs * vgk + g0;
        const Lanes inverseKnee = 1.0 / (vpk + vn);
        const Lanes plateFactor = vpk * inverseKnee;
        const Lanes current = rootB * (plateFactor * perveance * b);
        const auto off = (b <= 0.0) | (vpk < 0.0) | (current < 0.0);
        const Lanes zero = {};
        i = off ? zero : current;
        didVg = off ? zero : rootB * (plateFactor * (gs * b + 1.5 * perveance * (2.0 * kq * vgk + mu)));
        didVp = off ? zero : rootB * ((perveance * inverseKnee) * (b * vn * inverseKnee + 1.5 * vpk));
    }

private:
    double record[6];
    double mu, gs, vn, g0, v0, kq;
};

// Softplus grid law with a plate-voltage factor; record {Cg, Kpv, K, Xi, Vth}.
class CohenTriodeGridCurrentModel final : public TriodeGridCurrentModel
{
public:
    constexpr explicit CohenTriodeGridCurrentModel(const double* p) noexcept
        : record{ p[0], p[1], p[2], p[3], p[4] }, cg(p[0]), kpv(p[1]), k(p[2]), xi(p[3]), vth(p[4])
    {
    }

    const double* getParameters() const noexcept override { return record; }
    double current(double vg, double vk, double vp) const noexcept override;
    double dIdVp(double vg, double vk, double vp) const noexcept override;
    double dIdVg(double vg, double vk, double vp) const noexcept override;
    double solveGridNode(double& v, double vk, double r, double g) const noexcept override;

private:
    double record[5];
    double cg, kpv, k, xi, vth;
};

// Fixed quadratic fit of the grid current, Ig = alpha x^2 + beta x (alpha 7.693e-6,
// beta 3.88e-4), shared by the softplus grid laws for their grid-node solve. Returns
// the numerator of the grid voltage over 7693 R. Solved by hand from the fit; ValveLawTests.SolveGridNode checks it.
inline double quadraticGridNodeNumerator(double v, double vk, double r) noexcept
{
    return 2000.0 * std::sqrt(6.25e10 + 4.85e7 * r + 9409.0 * r * r + 1923250.0 * r * (v - vk)) + 7693.0 * r * vk -
           194000.0 * r - 5e8;
}

// Softplus grid law independent of the plate; record {Xi, Gg, Cg, Ig0}.
class ZoelzerTriodeGridCurrentModel final : public TriodeGridCurrentModel
{
public:
    constexpr explicit ZoelzerTriodeGridCurrentModel(const double* p) noexcept
        : record{ p[0], p[1], p[2], p[3] }, xi(p[0]), gg(p[1]), cg(p[2]), ig0(p[3])
    {
    }

    const double* getParameters() const noexcept override { return record; }
    double current(double vg, double vk, double vp) const noexcept override;
    double dIdVp(double vg, double vk, double vp) const noexcept override;
    double dIdVg(double vg, double vk, double vp) const noexcept override;
    double dIdVk(double vg, double vk, double vp) const noexcept override;
    void currentAndDerivatives(double vg, double vk, double vp, double& i, double& didVg, double& didVk,
                               double& didVp) const noexcept override;
    // Inline, so that a stage holding this final type solves its grid without a call per sample.
    double solveGridNode(double& v, double vk, double r, double g) const noexcept override
    {
        if (vk > v)
            return 0.0;
        const double vIn = v;
        v = quadraticGridNodeNumerator(v, vk, r) * g * 0.0001299883010529052;
        return g * (vIn - v);
    }

private:
    double record[4];
    double xi, gg, cg, ig0;
};

// Constant below 0 V, quadratic up to a knee, linear beyond it; record
// {c2, c1, c0, Vknee}.
class QuadraticToLinearTriodeGridCurrentModel final : public TriodeGridCurrentModel
{
public:
    constexpr explicit QuadraticToLinearTriodeGridCurrentModel(const double* p) noexcept
        : record{ p[0], p[1], p[2], p[3] }, c2(p[0]), c1(p[1]), c0(p[2]), vKnee(p[3]),
          kneeSlope(2.0 * p[0] * p[3] + p[1]), kneeCurrent(p[0] * p[3] * p[3] + p[1] * p[3] + p[2])
    {
    }

    const double* getParameters() const noexcept override { return record; }
    double current(double vg, double vk, double vp) const noexcept override;
    double dIdVp(double vg, double vk, double vp) const noexcept override;
    double dIdVg(double vg, double vk, double vp) const noexcept override;
    double dIdVk(double vg, double vk, double vp) const noexcept override;
    // current and dIdVg in one branch, inline as the plate law's.
    void currentAndDerivatives(double vg, double vk, double, double& i, double& didVg, double& didVk,
                               double& didVp) const noexcept override
    {
        const double x = vg - vk;
        if (x <= 0.0)
        {
            i = c0;
            didVg = 0.0;
        }
        else if (x < vKnee)
        {
            i = c2 * x * x + c1 * x + c0;
            didVg = 2.0 * c2 * x + c1;
        }
        else
        {
            i = (x - vKnee) * kneeSlope + kneeCurrent;
            didVg = kneeSlope;
        }
        didVk = -didVg;
        didVp = 0.0;
    }
    // Two calls as the two lanes of one register, from the grid-cathode voltage: each lane's current and grid slope
    // are those of currentAndDerivatives (its plate slope is 0, its cathode slope minus the grid's).
    using Lanes = TwoLanes<double>::Type;
    void currentAndDerivatives(Lanes vgk, Lanes& i, Lanes& didVg) const noexcept
    {
        const Lanes x = vgk;
        const auto below = x <= 0.0, inside = x < vKnee;
        const Lanes c0Lanes = Lanes{} + c0, kneeSlopeLanes = Lanes{} + kneeSlope, zero = {};
        i = below ? c0Lanes : inside ? c2 * x * x + c1 * x + c0 : (x - vKnee) * kneeSlope + kneeCurrent;
        didVg = below ? zero : inside ? 2.0 * c2 * x + c1 : kneeSlopeLanes;
    }
    double solveGridNode(double& v, double vk, double r, double g) const noexcept override;

    double getKneeSlope() const noexcept { return kneeSlope; }
    double getKneeCurrent() const noexcept { return kneeCurrent; }

private:
    double record[4];
    double c2, c1, c0, vKnee;
    double kneeSlope, kneeCurrent;
};

// One triode type: its two laws (not owned) with internal plate resistance and
// inter-electrode capacitances.
struct TriodeModel
{
    const TriodeGridCurrentModel* gridCurrentModel;
    const TriodePlateCurrentModel* plateCurrentModel;
    double plateResistance;         // rp
    double gridCathodeCapacitance;  // Cgk
    double gridPlateCapacitance;    // Cgp
    double plateCathodeCapacitance; // Cpk

    double getMu() const noexcept { return plateCurrentModel->getParameters()[0]; }
};

} // namespace Vantor
