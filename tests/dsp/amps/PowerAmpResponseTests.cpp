// The linearized power-amp networks against a second, independent transcription of their coefficient
// formulas, at several frequencies: a changed coefficient of any order, not only of the DC terms,
// moves the response at one of them. The tables are what tools/ampreferences/power_amps.py prints.

#include "dsp/amps/Jcm800StageFilters.h"
#include "tests/AnalogResponse.h"

#include <gtest/gtest.h>

#include <complex>

using namespace Vantor;

namespace
{
// One row of a reference table: a knob setting, a frequency and the complex response expected
// there. numKnobs sizes the knob array, so a table cannot be mixed with rows for a different
// number of knobs.
template <int numKnobs>
struct ResponseCase
{
    // Indexed by the filter's parameter number, so the order has to match setParameter: knobs[0]
    // goes to parameter 0.
    float knobs[numKnobs];
    // An analog frequency, used without bilinear warping, unlike the tones in
    // SmallSignalReference.h.
    double hz;
    double real, imag;
};

// Passing the table as an array reference lets the compiler deduce both the knob count and the
// number of rows, so rows can be added without touching a count.
template <typename Filter, int numKnobs, size_t numCases>
void expectReferenceResponses(Filter& filter, const ResponseCase<numKnobs> (&cases)[numCases])
{
    // One filter serves all rows. Each row sets every knob again, so nothing carries over and the
    // row order does not matter.
    for (const auto& c : cases)
    {
        // The flag is true for the last knob alone, so the coefficients read below belong to the
        // complete setting and not to a mix with the row before.
        for (int k = 0; k < numKnobs; ++k)
            filter.setParameter(k, c.knobs[k], k == numKnobs - 1);
        const std::complex<double> expected(c.real, c.imag);
        const auto h = analogResponse(filter.analogNumerator, filter.analogDenominator, c.hz);
        // The tolerance scales with the expected magnitude: about 1e-10 for the first row, near
        // 0.101, and 1.3e-8 for the last, near 13.2. The message reads knobs[0] and knobs[1], so a
        // case needs at least two knobs.
        EXPECT_LT(std::abs(h - expected), 1e-9 * std::abs(expected))
            << "knobs " << c.knobs[0] << " " << c.knobs[1] << " at " << c.hz << " Hz: " << h;
    }
}

// Jcm800LinearizedPowerAmp (volume, presence).
const ResponseCase<2> jcm800PowerAmp[] = {
    { { 0.0f, 0.0f }, 20, -0.10105585595074831, -0.0014934535767875797 },
    { { 0.0f, 0.0f }, 1000, -0.10587313307716383, 0.0018327253746950229 },
    { { 0.0f, 0.0f }, 20000, -0.090044270065457591, 0.036486861734690589 },
    { { 0.0f, 0.0f }, 80000, -0.031513087338251388, 0.043480789918887607 },
    { { 0.0f, 0.5f }, 20, -0.10086375672640023, -0.0015937460356239863 },
    { { 0.0f, 0.5f }, 1000, -0.10992130568202739, 0.0012316396852770199 },
    { { 0.0f, 0.5f }, 20000, -0.093190884272576624, 0.038254910590899983 },
    { { 0.0f, 0.5f }, 80000, -0.032150193977799301, 0.04493131083257017 },
    { { 0.0f, 1.0f }, 20, -0.10064210919389048, -0.0016426688276137904 },
    { { 0.0f, 1.0f }, 1000, -0.13431059174131565, -0.013295754683752094 },
    { { 0.0f, 1.0f }, 20000, -0.11671955308730835, 0.052106687569393955 },
    { { 0.0f, 1.0f }, 80000, -0.036222516870387878, 0.05541359916464321 },
    { { 0.5f, 0.0f }, 20, -2.9690591202238746, -0.039617508204303285 },
    { { 0.5f, 0.0f }, 1000, -3.0947480428187191, 0.17771695681988046 },
    { { 0.5f, 0.0f }, 20000, -1.2604457830104839, 1.5287327130828375 },
    { { 0.5f, 0.0f }, 80000, -0.12221841061719898, 0.6204081434228907 },
    { { 0.5f, 0.5f }, 20, -2.9636713934284856, -0.042450104511522394 },
    { { 0.5f, 0.5f }, 1000, -3.2084287872947339, 0.17003182142592629 },
    { { 0.5f, 0.5f }, 20000, -1.2650194998281541, 1.5766097176377457 },
    { { 0.5f, 0.5f }, 80000, -0.12011577121622957, 0.62718940989931176 },
    { { 0.5f, 1.0f }, 20, -2.9574485035357042, -0.043842817125633918 },
    { { 0.5f, 1.0f }, 1000, -3.9178927126767637, -0.16454383822179503 },
    { { 0.5f, 1.0f }, 20000, -1.2683054643510767, 1.89482882474145 },
    { { 0.5f, 1.0f }, 80000, -0.10579878930060821, 0.66853772557921445 },
    { { 1.0f, 0.0f }, 20, -20.110115915070921, -0.29719727147802187 },
    { { 1.0f, 0.0f }, 1000, -21.068754093768909, 0.3647123274884861 },
    { { 1.0f, 0.0f }, 20000, -17.918810637070383, 7.2608852956306705 },
    { { 1.0f, 0.0f }, 80000, -6.271105216444943, 8.6526776129524398 },
    { { 1.0f, 0.5f }, 20, -20.07188816825445, -0.31715547139254147 },
    { { 1.0f, 0.5f }, 1000, -21.874340466624771, 0.24509626910783749 },
    { { 1.0f, 0.5f }, 20000, -18.544986915103077, 7.6127270034135263 },
    { { 1.0f, 0.5f }, 80000, -6.3978894760503235, 8.9413313026352085 },
    { { 1.0f, 1.0f }, 20, -20.027780307935415, -0.32689110729115971 },
    { { 1.0f, 1.0f }, 1000, -26.72780853259823, -2.6458553185318776 },
    { { 1.0f, 1.0f }, 20000, -23.227192439076385, 10.36923049864312 },
    { { 1.0f, 1.0f }, 80000, -7.2082820166368147, 11.027306914644513 },
};
} // namespace

// Covers 0, 0.5 and 1 on both knobs at four frequencies, 36 rows. The spread matters: at full
// volume, turning presence from 0 to 1 barely moves the real part at 20 Hz (-20.11 to -20.03) but
// clearly does at 1000 Hz (-21.07 to -26.73).
TEST(PowerAmpResponses, Jcm800MatchesItsReferenceAcrossTheBand)
{
    // The reference rows go with these constructor arguments, so change the two together.
    Jcm800LinearizedPowerAmp amp(50000.0, 176400.0f);
    expectReferenceResponses(amp, jcm800PowerAmp);
}
