/*
 * Tests the triode stage solvers, which find a circuit's node voltages for each input sample by
 * Newton iteration and carry them, with the capacitors' currents, to the next sample. Two plain
 * reference solvers write out the full node equations, and the solvers under test must reach the
 * same voltages in nearly the same number of iterations. Simple artificial valve laws force quick
 * convergence or prevent it, which exposes iteration counts and restarts. Further tests compare
 * paired processing with separate processing bit for bit, and cover reset, stored states, rate
 * changes, DC operating points and non-finite input.
 */
#include "dsp/valves/CathodeFollowerInputStages.h"
#include "dsp/valves/NewtonSolver.h"
#include "dsp/valves/TriodeStageSolvers.h"
#include "dsp/valves/ValveConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace Vantor;

// As the reference below reads them, index 0 is the supply, 1 to 4 are the grid, plate, cathode
// and load resistors, 7 is the coupling capacitor and 9 the cathode capacitor, in volts, ohms and
// farads.
const double plexiBright[] = { 225, 68000, 100000, 2700, 1e6, 1e12, 0, 1e-7, 0, 6.8e-7 };
// Entries 10 to 13 belong to the idle triode: its supply, plate resistor, load resistor and
// coupling capacitor. It has no cathode resistor of its own because both triodes share the one at
// index 3.
const double bassmanLoaded[] = { 325, 68000, 100000, 820, 1e6, 1e12, 0, 1e-6, 0, 2.5e-4, 325, 100000, 1e6, 1e-6 };

// Laws linear in the voltages: Newton lands on the exact solution at once.
class LinearPlateLaw final : public TriodePlateCurrentModel
{
public:
    const double* getParameters() const noexcept override { return &mu; }
    double current(double vg, double vk, double vp) const noexcept override
    {
        // The current depends on the grid and plate voltages over the cathode only, so the cathode
        // derivative must be minus the sum of the other two; a slip there would cost the exact
        // landing.
        return gm * (vg - vk) + ga * (vp - vk) + 1e-3;
    }
    double dIdVp(double, double, double) const noexcept override { return ga; }
    double dIdVg(double, double, double) const noexcept override { return gm; }
    double dIdVk(double, double, double) const noexcept override { return -(gm + ga); }
    void currentAndDerivatives(double vg, double vk, double vp, double& i, double& dg, double& dk,
                               double& dp) const noexcept override
    {
        i = current(vg, vk, vp);
        dg = gm;
        dk = -(gm + ga);
        dp = ga;
    }

private:
    double mu = 100.0, gm = 1.6e-3, ga = 1.6e-5;
};

class LinearGridLaw final : public TriodeGridCurrentModel
{
public:
    const double* getParameters() const noexcept override { return &g; }
    double current(double vg, double vk, double) const noexcept override { return g * (vg - vk); }
    double dIdVp(double, double, double) const noexcept override { return 0.0; }
    double dIdVg(double, double, double) const noexcept override { return g; }
    double dIdVk(double, double, double) const noexcept override { return -g; }
    void currentAndDerivatives(double vg, double vk, double, double& i, double& dg, double& dk,
                               double& dp) const noexcept override
    {
        i = g * (vg - vk);
        dg = g;
        dk = -g;
        dp = 0.0;
    }
    // On entry v is the source voltage behind r, on return the grid voltage. Equating (vIn - v) /
    // r with g * (v - vk) gives the closed form, and the result is the current through r. With vIn
    // = 1, vk = 0, r = 1e6 and g = 1e-6 the grid settles at 0.5 V and 5e-7 A flows.
    double solveGridNode(double& v, double vk, double r, double) const noexcept override
    {
        // Kept because v is overwritten before the current is formed.
        const double vIn = v;
        v = (v + r * g * vk) / (1.0 + r * g);
        return (vIn - v) / r;
    }

private:
    double g = 1e-6;
};

// A plate current that jumps about with the last digits of the plate voltage and admits
// no slope: no Newton step can ever settle.
class RestlessPlateLaw final : public TriodePlateCurrentModel
{
public:
    const double* getParameters() const noexcept override { return &mu; }
    double current(double, double, double vp) const noexcept override
    {
        // The current repeats every 1e-7 V of plate voltage and stays below 1e-4 A, so it is
        // bounded but changes greatly between neighbouring iterates: a step of 5e-8 V moves it by
        // half its range.
        return 1e-4 * std::fmod(std::abs(vp) * 1e7, 1.0);
    }
    double dIdVp(double, double, double) const noexcept override { return 0.0; }
    double dIdVg(double, double, double) const noexcept override { return 0.0; }
    double dIdVk(double, double, double) const noexcept override { return 0.0; }
    void currentAndDerivatives(double vg, double vk, double vp, double& i, double& dg, double& dk,
                               double& dp) const noexcept override
    {
        i = current(vg, vk, vp);
        // Zero slopes hide the current's changes from Newton, which then treats the valve as a
        // constant source.
        dg = dk = dp = 0.0;
    }

private:
    double mu = 100.0;
};

// The models below hold the addresses of these laws, so the laws are defined first and live as
// long as the program.
const LinearPlateLaw linearPlate;
const LinearGridLaw linearGrid;
const RestlessPlateLaw restlessPlate;
const TriodeModel linearTriode{ &linearGrid, &linearPlate, 62500.0, 2.3e-12, 2.4e-12, 9e-13 };
const TriodeModel restlessTriode{ &linearGrid, &restlessPlate, 62500.0, 2.3e-12, 2.4e-12, 9e-13 };

TEST(TriodeStageSolvers, LinearLawsConvergeInTwoIterations)
{
    TriodeStageSolver single(&linearTriode, plexiBright, 176400.0), fromCurrents(&linearTriode, plexiBright, 176400.0);
    fromCurrents.setLawVoltagesFromCurrents(true);
    LoadedTriodeStageSolver loaded(&linearTriode, bassmanLoaded, 176400.0);

    for (int i = 0; i < 200; ++i)
    {
        const double u = 0.5 * std::sin(i * 0.05);
        single.processSample(u);
        fromCurrents.processSample(u);
        loaded.processSample(u);
        // The first iteration reaches the solution and the second finds a step within the
        // tolerance and stops, so two is the least that a checked convergence can take.
        ASSERT_EQ(2, single.getLastIterationCount()) << i;
        ASSERT_EQ(2, fromCurrents.getLastIterationCount()) << i;
        ASSERT_EQ(2, loaded.getLastIterationCount()) << i;
    }
}

// The four node equations with their full Jacobian, solved by Gaussian elimination from the same prediction: the
// solver's elimination of the linear network must take the same Newton steps to the same voltages.
struct PlainNewtonStage
{
    // Advances one sample and returns the output node's voltage. The unknowns are the grid, plate,
    // cathode and output voltages, in that order.
    double run(double u)
    {
        // A capacitor under the trapezoidal rule acts as a conductance of 2 * fs * C plus a term
        // from the last sample. At 44100 Hz the 1e-7 F coupling capacitor gives 88200 * 1e-7 =
        // 8.82e-3 S.
        const double fs = rate, gGP = 2.0 * fs * triode.gridPlateCapacitance, gK = 2.0 * fs * c[9];
        const double gC = 2.0 * fs * c[7], gR1 = 1.0 / c[1], gRp = 1.0 / c[2], gRk = 1.0 / c[3], gRL = 1.0 / c[4];
        double v[4];
        // The starting guess extends the last two samples in a straight line: 300 V and then 302 V
        // predict 304 V. The iteration counts can agree only if both solvers start from the same
        // place.
        for (int k = 0; k < 4; ++k)
            v[k] = 2.0 * x[k] - previous[k];
        iterations +=
            solveNewton(v, 100,
                        [&](const double(&y)[4], double(&f)[4], double(&j)[4][4])
                        {
                            double ig, igG, igK, igP, ip, ipG, ipK, ipP;
                            triode.gridCurrentModel->currentAndDerivatives(y[0], y[2], y[1], ig, igG, igK, igP);
                            triode.plateCurrentModel->currentAndDerivatives(y[0], y[2], y[1], ip, ipG, ipK, ipP);
                            // Each capacitor's new current is its conductance times the change in
                            // its voltage, less its current at the last sample. iGP counts as
                            // flowing from grid to plate, which is why it leaves f[0] and enters
                            // f[1].
                            const double iGP = gGP * ((y[0] - y[1]) - (x[0] - x[1])) - i[0];
                            const double iK = gK * (y[2] - x[2]) - i[1];
                            const double iC = gC * ((y[1] - y[3]) - (x[1] - x[3])) - i[2];
                            // Each residual is the sum of the currents into one node and is zero
                            // at the solution; f[0] to f[3] belong to the grid, plate, cathode and
                            // output.
                            f[0] = (u - y[0]) * gR1 - ig - iGP;
                            f[1] = (c[0] - y[1]) * gRp - ip + iGP - iC;
                            f[2] = ip + ig - y[2] * gRk - iK;
                            f[3] = iC - y[3] * gRL;
                            // Row k holds the derivatives of f[k] by the four voltages, so a
                            // change to a residual needs its row changed too. The zeros stand for
                            // nodes with no element between them, such as grid and output.
                            const double rows[4][4] = {
                                { -gR1 - igG - gGP, -igP + gGP, -igK, 0.0 },
                                { -ipG + gGP, -gRp - ipP - gGP - gC, -ipK, gC },
                                { ipG + igG, ipP + igP, ipK + igK - gRk - gK, 0.0 },
                                { 0.0, gC, 0.0, -gC - gRL },
                            };
                            std::copy(&rows[0][0], &rows[0][0] + 16, &j[0][0]);
                        })
                .iterations;
        // The currents need the voltages of both samples, so they are updated before x is
        // overwritten, and x moves to previous before it takes the new values.
        i[0] = gGP * ((v[0] - v[1]) - (x[0] - x[1])) - i[0];
        i[1] = gK * (v[2] - x[2]) - i[1];
        i[2] = gC * ((v[1] - v[3]) - (x[1] - x[3])) - i[2];
        std::copy(x, x + 4, previous);
        std::copy(v, v + 4, x);
        return x[3];
    }

    const TriodeModel& triode;
    const double* c;
    double rate;
    // The same start as the solver's own first guess, with no capacitor current; a different start
    // would separate the two from the first sample.
    double x[4] = { 0.0, 300.0, 2.0, 0.0 }, previous[4] = { 0.0, 300.0, 2.0, 0.0 }, i[3] = {};
    long iterations = 0;
};

// Also with the laws' voltages taken from the currents: the same steps, rounded otherwise.
TEST(TriodeStageSolvers, StepsAsPlainNewtonOnTheNodeEquations)
{
    // Bursts that drive the grid into conduction and the valve into cutoff, with silence between them.
    for (const bool fromCurrents : { false, true })
        for (double rate : { 44100.0, 176400.0, 384000.0 })
        {
            TriodeStageSolver solver(&quadraticVantorTriodeModel, plexiBright, rate);
            solver.setLawVoltagesFromCurrents(fromCurrents);
            PlainNewtonStage plain{ quadraticVantorTriodeModel, plexiBright, rate };
            long iterations = 0;
            for (int n = 0; n < 6000; ++n)
            {
                // The first 1200 of every 2000 samples carry a burst of up to 6 V; during the
                // remaining 800 the circuit recovers from the charge left on its capacitors.
                const double u = (n % 2000 < 1200 ? 6.0 : 0.0) * std::sin(n * 0.031) * std::sin(n * 0.0021);
                const double out = solver.processSample(u);
                plain.run(u);
                iterations += solver.getLastIterationCount();
                for (int k = 0; k < 4; ++k)
                    ASSERT_NEAR(plain.x[k], solver.getVoltages()[k], 1e-8)
                        << fromCurrents << " " << rate << " " << n << " " << k;
                ASSERT_EQ(solver.getVoltages()[3], out);
            }
            // Rounding can put a step on the other side of the tolerance and cost or save an
            // iteration, so the totals may differ by 0.2 %, which is 24 in 12000.
            EXPECT_NEAR((double)plain.iterations, (double)iterations, 0.002 * (double)iterations)
                << fromCurrents << " " << rate;
            // More than 9000 iterations over 6000 samples show that the input made the solver
            // work, so the agreement is not merely that of an idle circuit.
            EXPECT_GT(iterations, 6000 * 3 / 2) << rate;
        }
}

// The loaded stage's six node equations with their full Jacobian, solved by Gaussian elimination in the same damped
// rounds from the same prediction.
struct PlainDampedNewtonLoadedStage
{
    // Advances one sample as above, with two more unknowns: the idle triode's plate and its
    // coupled output. Unlike the plain version it restarts with a smaller step when a round runs
    // too long.
    double run(double u)
    {
        const double fs = rate, gGP = 2.0 * fs * triode.gridPlateCapacitance, gK = 2.0 * fs * c[9];
        const double gC = 2.0 * fs * c[7], gC2 = 2.0 * fs * c[13], gR1 = 1.0 / c[1], gRp = 1.0 / c[2];
        const double gRk = 1.0 / c[3], gRL = 1.0 / c[4], gRp2 = 1.0 / c[11], gRL2 = 1.0 / c[12];
        auto evaluate = [&](const double(&y)[6], double(&f)[6], double(&j)[6][6])
        {
            double ig, igG, igK, igP, ip, ipG, ipK, ipP, ip2, ip2G, ip2K, ip2P;
            triode.gridCurrentModel->currentAndDerivatives(y[0], y[2], y[1], ig, igG, igK, igP);
            triode.plateCurrentModel->currentAndDerivatives(y[0], y[2], y[1], ip, ipG, ipK, ipP);
            // The idle triode's grid is fixed at 0 V, so it reacts only through the shared cathode
            // and its own plate, and its grid derivative goes unused.
            triode.plateCurrentModel->currentAndDerivatives(0.0, y[2], y[4], ip2, ip2G, ip2K, ip2P);
            const double iGP = gGP * ((y[0] - y[1]) - (x[0] - x[1])) - i[0];
            const double iK = gK * (y[2] - x[2]) - i[1];
            const double iC = gC * ((y[1] - y[3]) - (x[1] - x[3])) - i[2];
            // With that grid at 0 V the capacitor's voltage is minus the plate voltage, hence the
            // old plate voltage less the new one.
            const double iGP2 = gGP * (x[4] - y[4]) - i[3];
            const double iC2 = gC2 * ((y[4] - y[5]) - (x[4] - x[5])) - i[4];
            f[0] = (u - y[0]) * gR1 - ig - iGP;
            f[1] = (c[0] - y[1]) * gRp - ip + iGP - iC;
            // Both triodes' currents meet in the one cathode resistor and capacitor, which is how
            // the working triode moves the idle one.
            f[2] = ip + ig + ip2 - y[2] * gRk - iK;
            f[3] = iC - y[3] * gRL;
            f[4] = (c[10] - y[4]) * gRp2 - ip2 + iGP2 - iC2;
            f[5] = iC2 - y[5] * gRL2;
            const double rows[6][6] = {
                { -gR1 - igG - gGP, -igP + gGP, -igK, 0.0, 0.0, 0.0 },
                { -ipG + gGP, -gRp - ipP - gGP - gC, -ipK, gC, 0.0, 0.0 },
                { ipG + igG, ipP + igP, ipK + igK + ip2K - gRk - gK, 0.0, ip2P, 0.0 },
                { 0.0, gC, 0.0, -gC - gRL, 0.0, 0.0 },
                { 0.0, 0.0, -ip2K, 0.0, -gRp2 - ip2P - gGP - gC2, gC2 },
                { 0.0, 0.0, 0.0, 0.0, gC2, -gC2 - gRL2 },
            };
            std::copy(&rows[0][0], &rows[0][0] + 36, &j[0][0]);
        };

        double v[6];
        for (int k = 0; k < 6; ++k)
            v[k] = 2.0 * x[k] - previous[k];
        // A round ends once count exceeds limit, so limits of 5, 10, 20, 40 and 80 allow 6, 11,
        // 21, 41 and 81 iterations. The sixth round has a limit of 160 and stops after one
        // iteration, which makes 161 at most.
        int limit = 5, count = 0;
        double alpha = 1.0;
        for (;;)
        {
            if (count > limit)
            {
                // Each new round shortens the Newton step, down to 0.73^5, about 0.21, in the
                // sixth, and begins again at the last sample's voltages instead of the prediction.
                alpha *= 0.73;
                std::copy(x, x + 6, v);
                limit *= 2;
                count = 0;
            }
            double f[6], j[6][6];
            evaluate(v, f, j);
            ++count;
            ++iterations;
            // A singular system yields no step, so the loop ends with the voltages it has.
            if (!solveLinearSystem(j, f))
                break;
            bool settled = true;
            for (int k = 0; k < 6; ++k)
            {
                const double next = v[k] - alpha * f[k];
                // The damped step is what is measured, and all six nodes must move by 1e-6 V or
                // less; the voltages are still updated on the settling iteration.
                settled = settled && std::abs(next - v[k]) <= 1e-6;
                v[k] = next;
            }
            if (settled || limit >= 100)
                break;
        }

        // As in the smaller reference, the currents are updated before x shifts. i[3] belongs to
        // the idle triode's grid to plate capacitor and takes the plate difference with the same
        // sign as iGP2 above.
        i[0] = gGP * ((v[0] - v[1]) - (x[0] - x[1])) - i[0];
        i[1] = gK * (v[2] - x[2]) - i[1];
        i[2] = gC * ((v[1] - v[3]) - (x[1] - x[3])) - i[2];
        i[3] = gGP * (x[4] - v[4]) - i[3];
        i[4] = gC2 * ((v[4] - v[5]) - (x[4] - x[5])) - i[4];
        std::copy(x, x + 6, previous);
        std::copy(v, v + 6, x);
        return x[3];
    }

    const TriodeModel& triode;
    const double* c;
    double rate;
    double x[6] = { 0.0, 300.0, 2.0, 0.0, 300.0, 0.0 }, previous[6] = { 0.0, 300.0, 2.0, 0.0, 300.0, 0.0 };
    double i[5] = {};
    long iterations = 0;
};

TEST(TriodeStageSolvers, LoadedSolverStepsAsPlainDampedNewtonOnTheNodeEquations)
{
    // From the first guess, so that the idle plate swings through its coupling capacitor too, then bursts that drive
    // the grid into conduction and the valve into cutoff, with silence between them.
    for (double rate : { 44100.0, 176400.0, 384000.0 })
    {
        LoadedTriodeStageSolver solver(&quadraticVantorTriodeModel, bassmanLoaded, rate);
        PlainDampedNewtonLoadedStage plain{ quadraticVantorTriodeModel, bassmanLoaded, rate };
        long iterations = 0;
        for (int n = 0; n < 6000; ++n)
        {
            const double u = (n % 2000 < 1200 ? 8.0 : 0.0) * std::sin(n * 0.031) * std::sin(n * 0.0021);
            const double out = solver.processSample(u);
            plain.run(u);
            iterations += solver.getLastIterationCount();
            for (int k = 0; k < 6; ++k)
                ASSERT_NEAR(plain.x[k], solver.getVoltages()[k], 1e-8) << rate << " " << n << " " << k;
            ASSERT_EQ(solver.getVoltages()[3], out);
        }
        EXPECT_NEAR((double)plain.iterations, (double)iterations, 0.002 * (double)iterations) << rate;
        EXPECT_GT(iterations, 6000 * 3 / 2) << rate;
    }
}

// Two solvers side by side give each what its own block gives, bit for bit: different circuits and inputs, one lane
// driven hard while the other idles, a non-number in one lane only, and a pair whose laws differ (solved in turn).
TEST(TriodeStageSolvers, SideBySideEachSolverGetsItsOwnBlock)
{
    const double secondClean[] = { 410, 120000, 100000, 820, 440000, 1e12, 0, 4.7e-8, 0, 2.5e-5 };
    struct Case
    {
        const char* name;
        const TriodeModel& secondTriode;
        double firstLevel, secondLevel;
        // The index of the sample that becomes NaN in the first lane; -1 matches no index.
        int nanAt;
    };
    const Case cases[] = {
        { "both driven", quadraticVantorTriodeModelNoCapacitance, 6.0, 40.0, -1 },
        { "one lane quiet", quadraticVantorTriodeModelNoCapacitance, 0.0, 60.0, -1 },
        { "a non-number in the first lane", quadraticVantorTriodeModelNoCapacitance, 6.0, 40.0, 700 },
        { "laws that differ", zoelzerKorenTriodeModel, 6.0, 40.0, -1 },
    };
    for (const Case& c : cases)
    {
        TriodeStageSolver first(&quadraticVantorTriodeModel, plexiBright, 176400.0),
            second(&c.secondTriode, secondClean, 176400.0);
        TriodeStageSolver firstAlone(&quadraticVantorTriodeModel, plexiBright, 176400.0),
            secondAlone(&c.secondTriode, secondClean, 176400.0);
        std::vector<double> a(2000), b(2000);
        for (size_t n = 0; n < a.size(); ++n)
        {
            a[n] = static_cast<int>(n) == c.nanAt ? std::numeric_limits<double>::quiet_NaN()
                                                  : c.firstLevel * std::sin(static_cast<double>(n) * 0.031) *
                                                        std::sin(static_cast<double>(n) * 0.0021);
            b[n] = c.secondLevel * std::sin(static_cast<double>(n) * 0.017) * (n % 500 < 250 ? 1.0 : 0.0);
        }
        // The first lane writes to its own array and the second works in place on a copy of its
        // input, so both uses are covered.
        std::vector<double> expectedA(a.size()), expectedB(b.size()), actualA(a.size()), actualB = b;
        // Twenty blocks of 100 samples carry the state across calls, so a lane whose state was not
        // written back would differ from the second block on.
        for (size_t start = 0; start < a.size(); start += 100)
        {
            firstAlone.processBlock(a.data() + start, expectedA.data() + start, 100);
            secondAlone.processBlock(b.data() + start, expectedB.data() + start, 100);
            TriodeStageSolver::processBlocksSideBySide(first, a.data() + start, actualA.data() + start, second,
                                                       actualB.data() + start, actualB.data() + start, 100);
            ASSERT_EQ(firstAlone.getLastIterationCount(), first.getLastIterationCount()) << c.name << " " << start;
            ASSERT_EQ(secondAlone.getLastIterationCount(), second.getLastIterationCount()) << c.name << " " << start;
        }
        for (size_t n = 0; n < a.size(); ++n)
        {
            // NaN never equals itself, so equality here also shows that the NaN input put no NaN
            // into either output.
            ASSERT_EQ(expectedA[n], actualA[n]) << c.name << ", first lane, sample " << n;
            ASSERT_EQ(expectedB[n], actualB[n]) << c.name << ", second lane, sample " << n;
        }
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(firstAlone.getVoltages()[k], first.getVoltages()[k]) << c.name;
            EXPECT_EQ(secondAlone.getPreviousVoltages()[k], second.getPreviousVoltages()[k]) << c.name;
        }
        // In these cases canSolveBesides must be true just where both models point to the same
        // plate law object; the pair that fails it still has to give the same results.
        EXPECT_EQ(c.secondTriode.plateCurrentModel == quadraticVantorTriodeModel.plateCurrentModel,
                  first.canSolveBesides(second))
            << c.name;
    }
}

// A solver with a bypassed cathode follower pair in its loop gives each what its own block gives, bit for bit: the
// pair driven into grid current with its softplus grid law (called as its final type) and with another, and a solver
// whose laws are not the usual pair; the pair's input is its own output array, in blocks of several lengths. Also with
// the solver's laws' voltages taken from the currents.
TEST(TriodeStageSolvers, BesideAStageEachGetsItsOwnBlock)
{
    const double follower[] = { 229, 100000, 100000, 820,    1e7,  1e12,  0, 0, 0, 6.8e-7,
                                229, 100000, 0,      100000, 1e12, 50000, 0, 0, 0, 1e-5 };
    using Stage = CathodeFollowerBypassedCathodeInputStage;
    // Two voltage modes, two solver models and two stage models give eight runs.
    for (const bool fromCurrents : { false, true })
        for (const TriodeModel* solverModel : { &quadraticVantorTriodeModel, &zoelzerKorenTriodeModel })
            for (const TriodeModel* stageModel : { &zoelzerKorenTriodeModel, &quadraticVantorTriodeModel })
            {
                TriodeStageSolver solver(solverModel, plexiBright, 176400.0),
                    solverAlone(solverModel, plexiBright, 176400.0);
                solver.setLawVoltagesFromCurrents(fromCurrents);
                solverAlone.setLawVoltagesFromCurrents(fromCurrents);
                Stage stage(stageModel, follower, 176400.0), stageAlone(stageModel, follower, 176400.0);
                std::vector<double> a(1500), b(1500);
                for (size_t n = 0; n < a.size(); ++n)
                {
                    a[n] = 6.0 * std::sin(static_cast<double>(n) * 0.031) * std::sin(static_cast<double>(n) * 0.0021);
                    b[n] = 12.0 * std::sin(static_cast<double>(n) * 0.017) * (n % 500 < 250 ? 1.0 : 0.1);
                }
                std::vector<double> expectedA(a.size()), expectedB(b.size()), actualA(a.size()), actualB = b;
                size_t start = 0;
                // The lengths add up to the 1500 samples, so the buffers are used to their ends,
                // with an empty block among them.
                for (int length : { 1, 300, 0, 7, 192, 1000 })
                {
                    solverAlone.processBlock(a.data() + start, expectedA.data() + start, length);
                    stageAlone.processBlockSolved(b.data() + start, expectedB.data() + start, length);
                    solver.processBlockBeside(a.data() + start, actualA.data() + start, stage, actualB.data() + start,
                                              actualB.data() + start, length);
                    ASSERT_EQ(solverAlone.getLastIterationCount(), solver.getLastIterationCount()) << start;
                    start += static_cast<size_t>(length);
                }
                for (size_t n = 0; n < a.size(); ++n)
                {
                    ASSERT_EQ(expectedA[n], actualA[n]) << "solver, sample " << n;
                    ASSERT_EQ(expectedB[n], actualB[n]) << "stage, sample " << n;
                }
                for (int k = 0; k < 4; ++k)
                {
                    EXPECT_EQ(solverAlone.getVoltages()[k], solver.getVoltages()[k]);
                    EXPECT_EQ(solverAlone.getPreviousVoltages()[k], solver.getPreviousVoltages()[k]);
                    // Three capacitor currents are checked in a loop over four voltages, so the
                    // index wraps and k = 3 compares current 0 again.
                    EXPECT_EQ(solverAlone.getCapacitorCurrents()[k % 3], solver.getCapacitorCurrents()[k % 3]);
                }
                const TriodeStageState &x = stageAlone.getState().first, &y = stage.getState().first;
                EXPECT_EQ(x.cathodeVoltage, y.cathodeVoltage);
                EXPECT_EQ(x.gridVoltage, y.gridVoltage);
                EXPECT_EQ(x.gridCurrent, y.gridCurrent);
                EXPECT_EQ(x.plateCurrent, y.plateCurrent);
            }
}

// Two solvers in a chain with a run of sections between them and one after give each what its own loop gives, bit for
// bit, and leave every section's histories (the older ones of a first-order section too) where its own samples do: a
// pair that solves side by side and one whose laws differ, in blocks of several lengths, some shorter than the lag.
TEST(TriodeStageSolvers, InAChainEachGetsItsOwnBlock)
{
    const double secondClean[] = { 410, 120000, 100000, 820, 440000, 1e12, 0, 4.7e-8, 0, 2.5e-5 };
    struct Sections
    {
        TBilinearFilterExtended<double> first;
        TBiquadraticFilter<double> second;
        TBilinearFilterExtended<double> third;
        // This is the order of the chain. The pointers refer to the object's own members, so a
        // Sections is used where it was constructed.
        TBaseFilter<double>* all[3] = { &first, &second, &third };

        Sections()
        {
            const double numerators[][3] = { { 0.6, -0.58, 0 }, { 0.02, 0.04, 0.02 }, { 0.9, 0.3, 0 } };
            const double denominators[][3] = { { 1, -0.98, 0 }, { 1, -1.6, 0.7 }, { 1, 0.2, 0 } };
            // Coefficients are copied up to each section's order, so a first-order section takes
            // two from its row and leaves the trailing 0 unread.
            for (int s = 0; s < 3; ++s)
                for (int k = 0; k <= all[s]->order; ++k)
                {
                    all[s]->digitalNumerator[k] = numerators[s][k];
                    all[s]->digitalDenominator[k] = denominators[s][k];
                }
        }
        double operator()(double x)
        {
            for (TBaseFilter<double>* section : all)
                x = section->processSample(x);
            return x;
        }
    };
    // Also with the laws' voltages taken from the currents, whose two-lane solve must give each lane its own solve.
    for (const bool fromCurrents : { false, true })
        for (const TriodeModel* secondModel : { &quadraticVantorTriodeModelNoCapacitance, &zoelzerKorenTriodeModel })
        {
            TriodeStageSolver first(&quadraticVantorTriodeModel, plexiBright, 176400.0),
                second(secondModel, secondClean, 176400.0);
            TriodeStageSolver firstAlone(&quadraticVantorTriodeModel, plexiBright, 176400.0),
                secondAlone(secondModel, secondClean, 176400.0);
            for (TriodeStageSolver* solver : { &first, &second, &firstAlone, &secondAlone })
                solver->setLawVoltagesFromCurrents(fromCurrents);
            Sections between, after, betweenAlone, afterAlone;
            std::vector<double> input(1500), expected(input.size()), actual(input.size());
            for (size_t n = 0; n < input.size(); ++n)
                input[n] = 6.0 * std::sin(static_cast<double>(n) * 0.031) * std::sin(static_cast<double>(n) * 0.0021);
            size_t start = 0;
            for (int length : { 1, 3, 300, 0, 4, 7, 185, 1000 })
            {
                // The expected result is made in place by four passes over one array: first
                // solver, sections between, second solver, sections after.
                double* const out = expected.data() + start;
                firstAlone.processBlock(input.data() + start, out, length);
                for (int i = 0; i < length; ++i)
                    out[i] = betweenAlone(out[i]);
                secondAlone.processBlock(out, out, length);
                for (int i = 0; i < length; ++i)
                    out[i] = afterAlone(out[i]);

                // The runs take over the sections for one block and are built anew for the next,
                // so store must put the histories back before the block ends; otherwise the next
                // take would start from old values.
                HeldSectionRun<double> betweenRun, afterRun;
                ASSERT_TRUE(betweenRun.take(between.all, 3));
                ASSERT_TRUE(afterRun.take(after.all, 3));
                TriodeStageSolver::processChainSideBySide(first, input.data() + start, betweenRun, second, afterRun,
                                                          actual.data() + start, length);
                betweenRun.store();
                afterRun.store();
                ASSERT_EQ(firstAlone.getLastIterationCount(), first.getLastIterationCount()) << start;
                ASSERT_EQ(secondAlone.getLastIterationCount(), second.getLastIterationCount()) << start;
                start += static_cast<size_t>(length);
            }
            for (size_t n = 0; n < input.size(); ++n)
                ASSERT_EQ(expected[n], actual[n]) << "sample " << n;
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_EQ(firstAlone.getVoltages()[k], first.getVoltages()[k]);
                EXPECT_EQ(secondAlone.getPreviousVoltages()[k], second.getPreviousVoltages()[k]);
            }
            for (int s = 0; s < 3; ++s)
                for (int k = 1; k <= 2; ++k)
                {
                    EXPECT_EQ(betweenAlone.all[s]->inputHistory[k], between.all[s]->inputHistory[k]) << s << " " << k;
                    EXPECT_EQ(betweenAlone.all[s]->outputHistory[k], between.all[s]->outputHistory[k]) << s << " " << k;
                    EXPECT_EQ(afterAlone.all[s]->inputHistory[k], after.all[s]->inputHistory[k]) << s << " " << k;
                    EXPECT_EQ(afterAlone.all[s]->outputHistory[k], after.all[s]->outputHistory[k]) << s << " " << k;
                }
        }
}

TEST(TriodeStageSolvers, LoadedSolverGivesUpAfterItsLastRound)
{
    LoadedTriodeStageSolver loaded(&restlessTriode, bassmanLoaded, 176400.0);
    for (int i = 0; i < 5; ++i)
    {
        const double y = loaded.processSample(0.1);
        // The restless law lets no round settle, so the solver uses its full allowance on each
        // sample and must still return a finite voltage.
        EXPECT_EQ(LoadedTriodeStageSolver::maxIterationsPerSample, loaded.getLastIterationCount());
        EXPECT_TRUE(std::isfinite(y));
    }
}

// The restless law, noting where it is asked: (vg, vk, vp) of each call.
class NotingPlateLaw final : public TriodePlateCurrentModel
{
public:
    const double* getParameters() const noexcept override { return restlessPlate.getParameters(); }
    double current(double vg, double vk, double vp) const noexcept override
    {
        return restlessPlate.current(vg, vk, vp);
    }
    double dIdVp(double, double, double) const noexcept override { return 0.0; }
    double dIdVg(double, double, double) const noexcept override { return 0.0; }
    double dIdVk(double, double, double) const noexcept override { return 0.0; }
    void currentAndDerivatives(double vg, double vk, double vp, double& i, double& dg, double& dk,
                               double& dp) const noexcept override
    {
        // Only the combined call is recorded, so the counts in the test below hold as long as the
        // solver evaluates the law through it.
        calls.push_back({ vg, vk, vp });
        restlessPlate.currentAndDerivatives(vg, vk, vp, i, dg, dk, dp);
    }

    // Mutable because the law's methods are const, while the list must grow during a solve.
    mutable std::vector<std::array<double, 3>> calls;
};

// Each iteration asks the plate law for the working triode, then for the idle one. A round after
// the first starts from the last committed sample, not from the prediction: iterations 6, 17, 38,
// 79 and 160 (the first of rounds 2 to 6) are at the present voltages, the first at 2 x[n] - x[n-1].
TEST(TriodeStageSolvers, LoadedSolverRestartsEachRoundFromTheLastSample)
{
    const NotingPlateLaw noting;
    const TriodeModel notingTriode{ &linearGrid, &noting, 62500.0, 2.3e-12, 2.4e-12, 9e-13 };
    LoadedTriodeStageSolver loaded(&notingTriode, bassmanLoaded, 176400.0);
    // Changing inputs keep the circuit moving, so that the prediction and the present voltages
    // differ; the assertion below checks this for the plate, since otherwise the two starting
    // points could not be told apart.
    for (int i = 0; i < 3; ++i)
        loaded.processSample(0.1 * i);

    double present[6], predicted[6];
    // Copied before the next sample, because solving it replaces the solver's voltages.
    for (int k = 0; k < 6; ++k)
    {
        present[k] = loaded.getVoltages()[k];
        predicted[k] = 2.0 * present[k] - loaded.getPreviousVoltages()[k];
    }
    ASSERT_NE(present[1], predicted[1]);
    noting.calls.clear();
    noting.calls.reserve(2 * LoadedTriodeStageSolver::maxIterationsPerSample);
    loaded.processSample(0.4);
    ASSERT_EQ(noting.calls.size(), 2u * LoadedTriodeStageSolver::maxIterationsPerSample);

    // Grid, cathode and plate of the working triode, cathode and plate of the idle one. The laws see only the grid's
    // and the plate's voltages over the cathode, which the solver may hand over as such: compare those, to rounding.
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * (1.0 + std::abs(b)); };
    const auto startsAt = [&](int iteration, const double(&x)[6])
    {
        // The calls come in pairs, so iteration 6 is found at entries 12 and 13.
        const auto& working = noting.calls[static_cast<size_t>(2 * iteration)];
        const auto& idle = noting.calls[static_cast<size_t>(2 * iteration + 1)];
        return near(working[0] - working[1], x[0] - x[2]) && near(working[2] - working[1], x[1] - x[2]) &&
               near(idle[0] - idle[1], -x[2]) && near(idle[2] - idle[1], x[4] - x[2]);
    };
    EXPECT_TRUE(startsAt(0, predicted));
    for (int iteration : { 6, 17, 38, 79, 160 })
    {
        EXPECT_TRUE(startsAt(iteration, present)) << iteration;
        // The iteration before must not be at the present voltages, which pins the restart to this
        // exact iteration rather than to a stretch of them.
        EXPECT_FALSE(startsAt(iteration - 1, present)) << iteration;
    }
}

TEST(TriodeStageSolvers, OutputResistanceAndLoadCompensation)
{
    TriodeStageSolver single(&quadraticVantorTriodeModel, plexiBright, 176400.0);
    LoadedTriodeStageSolver loaded(&quadraticVantorTriodeModel, bassmanLoaded, 176400.0);

    // This is 100000 ohms in parallel with 62500 ohms: 6.25e9 / 162500 = 38461.538.
    EXPECT_NEAR(single.getOutputResistance(), 38461.538, 1e-3);
    EXPECT_NEAR(loaded.getOutputResistance(), 38461.538, 1e-3);
    EXPECT_EQ(1.0, single.getOutputScale());

    // A separate solver supplies the unscaled first sample, because calling single here would move
    // it on from its start.
    const double raw = TriodeStageSolver(&quadraticVantorTriodeModel, plexiBright, 176400.0).processSample(0.0);
    // The output resistance and the 1e6 ohm load divide the output, and the scale undoes this: 1 +
    // 38461.538 / 1e6 = 1.0384615.
    EXPECT_NEAR(single.setLoadCompensation(true), 1.0384615, 1e-7);
    EXPECT_NEAR(loaded.setLoadCompensation(true), 1.0384615, 1e-7);
    EXPECT_EQ(raw * single.getOutputScale(), single.processSample(0.0));
    EXPECT_EQ(1.0, single.setLoadCompensation(false));
}

TEST(TriodeStageSolvers, ResetStoreStateAndSampleRate)
{
    TriodeStageSolver single(&quadraticVantorTriodeModel, plexiBright, 176400.0);
    const double startState[] = { 0.0, 300.0, 2.0, 0.0 };

    single.reset();
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(startState[k], single.getVoltages()[k]);
        EXPECT_EQ(startState[k], single.getPreviousVoltages()[k]);
    }

    for (int i = 0; i < 50; ++i)
        single.processSample(0.0);

    // Copied, since later samples change the solver's voltages.
    const double before[] = { single.getVoltages()[0], single.getVoltages()[1], single.getVoltages()[2],
                              single.getVoltages()[3] };
    // Changing the rate returns the new sample period and leaves the voltages alone.
    EXPECT_EQ(1.0 / 44100.0, single.setSampleRate(44100.0));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(before[k], single.getVoltages()[k]);

    single.storeState(true);
    single.processSample(1.0);
    single.reset();
    for (int k = 0; k < 4; ++k)
    {
        // With both samples equal the next prediction is 2 * x - x = x, so a reset solver starts
        // without any trend from the sample before.
        EXPECT_EQ(before[k], single.getVoltages()[k]);
        EXPECT_EQ(before[k], single.getPreviousVoltages()[k]);
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(0.0, single.getCapacitorCurrents()[k]);

    // The loaded solver's storeState keeps the history; reset still clears the currents.
    LoadedTriodeStageSolver loaded(&quadraticVantorTriodeModel, bassmanLoaded, 176400.0);
    for (int i = 0; i < 20; ++i)
        loaded.processSample(0.0);
    const double stored = loaded.getVoltages()[2];
    const double history = loaded.getPreviousVoltages()[2];
    loaded.storeState();
    EXPECT_EQ(history, loaded.getPreviousVoltages()[2]);
    loaded.processSample(0.5);
    loaded.reset();
    EXPECT_EQ(stored, loaded.getVoltages()[2]);
    EXPECT_EQ(stored, loaded.getPreviousVoltages()[2]);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(0.0, loaded.getCapacitorCurrents()[k]);
}

TEST(TriodeStageSolvers, SilenceFromASettledAndResetSolverStaysNearZero)
{
    TriodeStageSolver single(&quadraticVantorTriodeModel, plexiBright, 44100.0);
    single.setLoadCompensation(true);
    // This is about 2.3 s at 44100 Hz, against a coupling time constant near 1e6 ohms * 1e-7 F =
    // 0.1 s, so the output has settled before the state is stored.
    for (int i = 0; i < 100000; ++i)
        single.processSample(0.0);
    single.storeState(true);

    // Driving the circuit away from rest gives the reset something to undo.
    for (int i = 0; i < 3000; ++i)
        single.processSample(2.0 * std::sin(i * 0.02));
    single.reset();

    double loudest = 0.0;
    for (int i = 0; i < 2000; ++i)
        loudest = std::max(loudest, std::abs(single.processSample(0.0)));
    EXPECT_LT(loudest, 1e-3);

    // The settled operating point is a sensible bias for this valve.
    EXPECT_GT(single.getVoltages()[2], 0.5);
    EXPECT_LT(single.getVoltages()[1], 225.0);
}

// At the DC operating point the circuit rests at once, at any rate: the coupling outputs sit at 0 V,
// the cathode carries the valves' current through its resistor, and silence changes nothing, where
// from the first guess the coupling capacitors would take seconds to charge.
TEST(TriodeStageSolvers, OperatingPointRestsAtOnce)
{
    for (double rate : { 44100.0, 176400.0, 192000.0 })
    {
        TriodeStageSolver single(&quadraticVantorTriodeModel, plexiBright, rate);
        LoadedTriodeStageSolver loaded(&quadraticVantorTriodeModel, bassmanLoaded, rate);
        single.setLoadCompensation(true);
        loaded.setLoadCompensation(true);
        single.solveOperatingPoint();
        loaded.solveOperatingPoint();

        const double* s = single.getVoltages();
        const double* l = loaded.getVoltages();
        double ip, ipIdle, d;
        // d takes the three derivatives, which are not needed here.
        quadraticVantorTriodeModel.plateCurrentModel->currentAndDerivatives(s[0], s[2], s[1], ip, d, d, d);
        // At rest the capacitors carry no current, so Ohm's law alone ties the voltages to the
        // plate current, whatever the sample rate.
        EXPECT_NEAR(s[2], ip * plexiBright[3], 1e-9) << rate;
        EXPECT_NEAR(s[1], plexiBright[0] - ip * plexiBright[2], 1e-6) << rate;
        quadraticVantorTriodeModel.plateCurrentModel->currentAndDerivatives(l[0], l[2], l[1], ip, d, d, d);
        quadraticVantorTriodeModel.plateCurrentModel->currentAndDerivatives(0.0, l[2], l[4], ipIdle, d, d, d);
        EXPECT_NEAR(l[2], (ip + ipIdle) * bassmanLoaded[3], 1e-9) << rate;
        EXPECT_NEAR(l[4], bassmanLoaded[10] - ipIdle * bassmanLoaded[11], 1e-6) << rate;

        const double plate = s[1], loadedPlate = l[1];
        double loudest = 0.0;
        for (int i = 0; i < 20000; ++i)
            loudest = std::max({ loudest, std::abs(single.processSample(0.0)), std::abs(loaded.processSample(0.0)) });
        EXPECT_LT(loudest, 1e-12) << rate;
        EXPECT_NEAR(single.getVoltages()[1], plate, 1e-9) << rate;
        EXPECT_NEAR(loaded.getVoltages()[1], loadedPlate, 1e-9) << rate;

        // It is the start state a reset returns to.
        single.processSample(1.0);
        loaded.processSample(1.0);
        single.reset();
        loaded.reset();
        EXPECT_EQ(single.getVoltages()[1], plate) << rate;
        EXPECT_EQ(loaded.getVoltages()[1], loadedPlate) << rate;
    }
}

TEST(TriodeStageSolvers, NonFiniteOrHugeInputsLeaveTheStateFinite)
{
    TriodeStageSolver single(&quadraticVantorTriodeModel, plexiBright, 176400.0);
    LoadedTriodeStageSolver loaded(&quadraticVantorTriodeModel, bassmanLoaded, 176400.0);
    // The order matters: each input starts from the state its predecessor left, so a NaN that got
    // into the state would show in the outputs that follow, and the closing 0.0 checks an ordinary
    // sample after the extremes.
    const double inputs[] = { std::numeric_limits<double>::quiet_NaN(), 1e6, -1e6,
                              std::numeric_limits<double>::infinity(), 0.0 };

    for (double u : inputs)
    {
        EXPECT_TRUE(std::isfinite(single.processSample(u))) << u;
        EXPECT_TRUE(std::isfinite(loaded.processSample(u))) << u;
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(std::isfinite(single.getVoltages()[k]));
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(std::isfinite(loaded.getVoltages()[k]));
}

} // namespace
