#pragma once

namespace Vantor
{

// Pentode laws take the four absolute electrode voltages: control grid Vg, cathode Vk,
// screen Vg2 and plate Vp. Like the triode laws they are immutable once built and
// shared freely. Each returns currents in amperes and partial derivatives per volt.

// Plate current of a pentode.
class PentodePlateCurrentModel
{
public:
    virtual ~PentodePlateCurrentModel() = default;

    // The amplification factor mu.
    virtual double getParameters() const noexcept = 0;

    virtual double current(double vg, double vk, double vg2, double vp) const noexcept = 0;
    virtual double dIdVp(double vg, double vk, double vg2, double vp) const noexcept = 0;
    virtual double dIdVg2(double vg, double vk, double vg2, double vp) const noexcept = 0;
    virtual double dIdVg(double vg, double vk, double vg2, double vp) const noexcept = 0;
    virtual double dIdVk(double vg, double vk, double vg2, double vp) const noexcept = 0;

    // The single operations gathered in one call, bit for bit the same values; takes
    // and gives the plate before the screen.
    virtual void currentAndDerivatives(double vg, double vk, double vp, double vg2, double& i, double& didVg,
                                       double& didVk, double& didVp, double& didVg2) const noexcept;
};

// Screen-grid current of a pentode.
class PentodeScreenCurrentModel
{
public:
    virtual ~PentodeScreenCurrentModel() = default;

    virtual double current(double vg, double vk, double vg2, double vp) const noexcept = 0;
    virtual double dIdVp(double vg, double vk, double vg2, double vp) const noexcept = 0;
    virtual double dIdVg2(double vg, double vk, double vg2, double vp) const noexcept = 0;
    virtual double dIdVk(double vg, double vk, double vg2, double vp) const noexcept = 0;
    virtual double dIdVg(double vg, double vk, double vg2, double vp) const noexcept = 0;

    // The single operations gathered in one call, bit for bit the same values.
    virtual void currentAndDerivatives(double vg, double vk, double vg2, double vp, double& i, double& didVg,
                                       double& didVk, double& didVg2, double& didVp) const noexcept;
};

// Control-grid current of a pentode.
class PentodeGridCurrentModel
{
public:
    virtual ~PentodeGridCurrentModel() = default;

    virtual double current(double vg, double vk, double vg2, double vp) const noexcept = 0;
    virtual double dIdVp(double vg, double vk, double vg2, double vp) const noexcept = 0;
    virtual double dIdVg2(double vg, double vk, double vg2, double vp) const noexcept = 0;
    virtual double dIdVg(double vg, double vk, double vg2, double vp) const noexcept = 0;
    virtual double dIdVk(double vg, double vk, double vg2, double vp) const noexcept = 0;

    // The single operations gathered in one call, bit for bit the same values.
    virtual void currentAndDerivatives(double vg, double vk, double vg2, double vp, double& i, double& didVg,
                                       double& didVk, double& didVg2, double& didVp) const noexcept;
};

// Koren's pentode law; record {mu, Ex, Kg1, Kg2, Kp, Kvb, Vct} (Kg2 is carried for the
// screen law and not read). No current flows while the screen is at or below the
// cathode. Where Kp (1/mu + (Vgk + Vct)/Vg2k) overflows the exponential, the
// soft-plus is taken as its asymptote so that the law stays finite.
class KorenPentodePlateCurrentModel final : public PentodePlateCurrentModel
{
public:
    constexpr explicit KorenPentodePlateCurrentModel(const double* p) noexcept
        : mu(p[0]), ex(p[1]), kg1(p[2]), kp(p[4]), kvb(p[5]), vct(p[6])
    {
    }

    double getParameters() const noexcept override { return mu; }
    double current(double vg, double vk, double vg2, double vp) const noexcept override;
    double dIdVp(double vg, double vk, double vg2, double vp) const noexcept override;
    double dIdVg2(double vg, double vk, double vg2, double vp) const noexcept override;
    double dIdVg(double vg, double vk, double vg2, double vp) const noexcept override;
    double dIdVk(double vg, double vk, double vg2, double vp) const noexcept override;
    void currentAndDerivatives(double vg, double vk, double vp, double vg2, double& i, double& didVg, double& didVk,
                               double& didVp, double& didVg2) const noexcept override;

private:
    struct Terms;
    Terms terms(double vg, double vk, double vg2) const noexcept;

    double mu, ex, kg1, kp, kvb, vct;
};

// Koren's screen law (Vg2k/mu + Vgk)^Ex / Kg2; record {mu, Ex, Kg2}.
class KorenPentodeScreenCurrentModel final : public PentodeScreenCurrentModel
{
public:
    constexpr explicit KorenPentodeScreenCurrentModel(const double* p) noexcept : mu(p[0]), ex(p[1]), kg2(p[2]) {}

    double current(double vg, double vk, double vg2, double vp) const noexcept override;
    double dIdVp(double vg, double vk, double vg2, double vp) const noexcept override;
    double dIdVg2(double vg, double vk, double vg2, double vp) const noexcept override;
    double dIdVk(double vg, double vk, double vg2, double vp) const noexcept override;
    double dIdVg(double vg, double vk, double vg2, double vp) const noexcept override;
    void currentAndDerivatives(double vg, double vk, double vg2, double vp, double& i, double& didVg, double& didVk,
                               double& didVg2, double& didVp) const noexcept override;

private:
    double mu, ex, kg2;
};

// Soft-plus control-grid law of Vgk alone; record {Gg, Cg, Xi, Ig0} (note the order
// differs from the triode grid law's). Deliberately unguarded: where exp (Cg Vgk)
// overflows (Vgk near 60 V) the result is not finite, and that is where the power
// stage's upward curve search ends.
class ZoelzerPentodeGridCurrentModel final : public PentodeGridCurrentModel
{
public:
    constexpr explicit ZoelzerPentodeGridCurrentModel(const double* p) noexcept
        : gg(p[0]), cg(p[1]), xi(p[2]), ig0(p[3])
    {
    }

    double current(double vg, double vk, double vg2, double vp) const noexcept override;
    double dIdVp(double vg, double vk, double vg2, double vp) const noexcept override;
    double dIdVg2(double vg, double vk, double vg2, double vp) const noexcept override;
    double dIdVg(double vg, double vk, double vg2, double vp) const noexcept override;
    double dIdVk(double vg, double vk, double vg2, double vp) const noexcept override;
    void currentAndDerivatives(double vg, double vk, double vg2, double vp, double& i, double& didVg, double& didVk,
                               double& didVg2, double& didVp) const noexcept override;

private:
    double gg, cg, xi, ig0;
};

// One pentode: its three laws (not owned) with internal plate resistance and
// inter-electrode capacitances.
struct PentodeModel
{
    const PentodeGridCurrentModel* gridCurrentModel;
    const PentodeScreenCurrentModel* screenCurrentModel;
    const PentodePlateCurrentModel* plateCurrentModel;
    double plateResistance;         // rp
    double gridCathodeCapacitance;  // Cgk
    double gridPlateCapacitance;    // Cgp
    double plateCathodeCapacitance; // Cpk

    double getMu() const noexcept { return plateCurrentModel->getParameters(); }
};

} // namespace Vantor
