// Counts heap allocations made on the calling thread while a scope is open, to show that coefficient
// updates, refactorisation and glides on the audio thread never allocate.

#include "dsp/filters/FilterFactorizerWrapper.h"
#include "dsp/filters/FilterParameterChangeSmoother.h"
#include "dsp/filters/ParametricIIRFilter.h"
#include "tests/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <memory>

using namespace Vantor;

namespace
{

// An order-6 knob network: two real poles that move with knob 0, a complex pole pair and a complex
// zero pair that move with knob 1, and two more real poles and real zeros.
class MovingNetwork : public ParametricIIRFilter<double, 6, 2, TDFII>
{
public:
    explicit MovingNetwork(float rate) : ParametricIIRFilter<double, 6, 2, TDFII>(rate) { announceParameters(); }

    void computeCoefficients() override
    {
        using C = std::complex<double>;
        const double a = 50.0 + 5000.0 * getParameter(0), b = 300.0 + 20000.0 * getParameter(1);
        const std::array<C, 6> poles{ C(-a),       C(-3.0 * a), std::polar(b, 2.4), std::polar(b, -2.4),
                                      C(-30000.0), C(-90000.0) };
        const std::array<C, 4> zeros{ std::polar(0.7 * b, 1.9), std::polar(0.7 * b, -1.9), C(-10.0), C(-2000.0) };
        expandInto(poles, analogDenominator.data());
        expandInto(zeros, analogNumerator.data());
        updateDigitalCoefficients();
    }

private:
    template <typename Roots>
    static void expandInto(const Roots& roots, double* out)
    {
        // Fixed storage: this runs on the audio thread under a smoother.
        std::complex<double> p[7] = { 1.0 };
        int degree = 0;
        for (const auto& r : roots)
        {
            for (int i = degree + 1; i >= 1; --i)
                p[i] = p[i - 1] - r * p[i];
            p[0] = -r * p[0];
            ++degree;
        }
        const double scale = 1.0 / p[0].real();
        for (int i = 0; i <= 6; ++i)
            out[i] = i <= degree ? p[i].real() * scale : 0.0;
    }
};

} // namespace

TEST(FilterFactorizerWrapperAllocation, AudioThreadWorkAllocatesNothing)
{
    FilterFactorizerWrapper<double, MovingNetwork, 6> wrapper(std::make_unique<MovingNetwork>(176400.0f));
    FilterParameterChangeSmoother<double, MovingNetwork> smoother(std::make_unique<MovingNetwork>(176400.0f), 0.001f,
                                                                  0.01f);

    // The producer's side may run anywhere; queue from here and run past each set's crossfade.
    double sum = 0.0;
    AllocationCounter counter;
    for (int k = 0; k < 40; ++k)
    {
        auto& filter = wrapper.getFilter();
        filter.setParameter(k % 2, static_cast<float>((k * 7) % 10) / 10.0f, true);
        wrapper.queueCoefficients(filter.analogNumerator.data(), filter.analogDenominator.data());
        smoother.setTargetParameter(k % 2, static_cast<float>((k * 3) % 10) / 10.0f);
        for (int n = 0; n < 2000; ++n)
            sum += wrapper.processSample(std::sin(0.1 * n)) + smoother.processSample(std::cos(0.1 * n));
    }
    EXPECT_EQ(0, counter.count());
    EXPECT_TRUE(std::isfinite(sum));
}
