#pragma once

namespace Vantor
{

// The bass amp's two-knee limiter before its power-amp network: linear up to the knees at +-0.15 N,
// beyond them a hyperbola that meets the line with the same value and slope and tends to +-N. N = 0
// gives 0 for every finite input.
class BassAmpSoftLimiter
{
public:
    explicit BassAmpSoftLimiter(double ceiling) noexcept
        : upperCeiling(ceiling), lowerCeiling(-ceiling), upperCeilingReciprocal(1.0 / ceiling),
          lowerCeilingReciprocal(-1.0 / ceiling), upperKnee(ceiling * kneeFactor), lowerKnee(-ceiling * kneeFactor)
    {
    }

    double operator()(double c) const noexcept
    {
        double q;
        if (c < lowerKnee)
            q = (c - lowerCeiling * curveOffset) * slope / (c * lowerCeilingReciprocal + curveDivisor);
        else if (c > upperKnee)
            q = slope * (c - upperCeiling * curveOffset) / (c * upperCeilingReciprocal + curveDivisor);
        else
            q = c * slope;
        return q + bias;
    }

    double getUpperCeiling() const noexcept { return upperCeiling; }
    double getLowerCeiling() const noexcept { return lowerCeiling; }
    double getUpperKnee() const noexcept { return upperKnee; }
    double getLowerKnee() const noexcept { return lowerKnee; }

    // The knees' share of the ceiling; the curves' shift is its square and their constant term
    // 1 - 2 kneeFactor, so that value and slope match at the knees.
    static constexpr double kneeFactor = 0.15;
    static constexpr double curveOffset = 0.0225;
    static constexpr double curveDivisor = 0.7;
    static constexpr double slope = 1.0;
    static constexpr double bias = 0.0;

private:
    double upperCeiling, lowerCeiling;
    double upperCeilingReciprocal, lowerCeilingReciprocal;
    double upperKnee, lowerKnee;
};

} // namespace Vantor
