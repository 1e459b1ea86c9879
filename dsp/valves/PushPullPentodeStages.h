#pragma once

#include "dsp/filters/RCHighPassFilter.h"
#include "dsp/valves/PentodeStage.h"

#include <array>
#include <atomic>
#include <memory>

namespace Vantor
{

// Common part of a pair of coupled pentodes: the sample rate and the 10 Hz high-pass on
// the pair's output, primed and saved so that a reset returns to the primed state.
class BasePentodeCoupledStages
{
public:
    explicit BasePentodeCoupledStages(double sampleRate);
    virtual ~BasePentodeCoupledStages() = default;

    virtual void setSampleRate(double newSampleRate);
    virtual void reset();
    virtual void saveState();

    double getSampleRate() const noexcept { return sampleRate; }

    BasePentodeCoupledStages(const BasePentodeCoupledStages&) = delete;
    BasePentodeCoupledStages& operator=(const BasePentodeCoupledStages&) = delete;

protected:
    virtual void onReset() {}

    double sampleRate = 0.0;
    RCHighPassFilter outputFilter;
};

// Two push-pull sides whose plate voltages are subtracted and high-passed. Each side's
// curves are read at its own grid drive; no output scale is applied.
class PushPullPentodeCoupledStages final : public BasePentodeCoupledStages
{
public:
    // circuit holds the first side's eleven fields, then the second side's.
    PushPullPentodeCoupledStages(const PentodeModel* firstPentode, const PentodeModel* secondPentode,
                                 const double* circuit, double sampleRate, bool tabulate);

    void setSampleRate(double newSampleRate) override;

    double processSample(double g1, double g2) noexcept
    {
        return outputFilter.processSample(first->outputVoltage(g1) - second->outputVoltage(g2));
    }

    // processSample over a block at the drives drives.first(x) and drives.second(x) of each input,
    // with both curves' fields and the filter's state in locals. input and output may be the same array.
    template <typename Drives>
    void processBlock(const double* input, double* output, int numSamples, const Drives drives) noexcept
    {
        const TransferCurve* firstCurve = first->getCurves().outputVoltage.get();
        const TransferCurve* secondCurve = second->getCurves().outputVoltage.get();
        if (firstCurve == nullptr || secondCurve == nullptr)
        {
            for (int i = 0; i < numSamples; ++i)
                output[i] = processSample(drives.first(input[i]), drives.second(input[i]));
            return;
        }
        const TransferCurve::Reader firstSide = firstCurve->reader(), secondSide = secondCurve->reader();
        RCHighPassFilter::Run highPass = outputFilter.startRun();
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = input[i];
            output[i] = highPass(firstSide(drives.first(x)) - secondSide(drives.second(x)));
        }
        outputFilter.endRun(highPass);
    }

    // Primes the output so that drives g1 and g2 give 0; also the saved state.
    void setState(double g1, double g2) noexcept;

    PushPullPentodeStage& getFirstSide() noexcept { return *first; }
    PushPullPentodeStage& getSecondSide() noexcept { return *second; }
    const PushPullPentodeStage& getFirstSide() const noexcept { return *first; }
    const PushPullPentodeStage& getSecondSide() const noexcept { return *second; }

private:
    void onReset() override;

    std::unique_ptr<PushPullPentodeStage> first, second;
};

// Nominal Koren constants of a selectable power valve.
struct PushPullValveConstants
{
    double mu, ex, kg1, kg2, kp, kvb;
    double plateResistance, gridCathodeCapacitance, gridPlateCapacitance, plateCathodeCapacitance;
};

// A pentode whose laws and record are the nominal constants of one valve type, each
// scaled by one factor. Owns its laws; not movable, since the record points to them.
class ScaledPushPullPentode
{
public:
    ScaledPushPullPentode(const PushPullValveConstants& nominal, double factor) noexcept;

    const PentodeModel* getModel() const noexcept { return &model; }

    ScaledPushPullPentode(const ScaledPushPullPentode&) = delete;
    ScaledPushPullPentode& operator=(const ScaledPushPullPentode&) = delete;

private:
    KorenPentodePlateCurrentModel plate;
    KorenPentodeScreenCurrentModel screen;
    ZoelzerPentodeGridCurrentModel grid;
    PentodeModel model;
};

// The power stage of every amp model: one push-pull pair per selectable valve type,
// with grid bias, an offset per side, a per-type bias correction and the drive factor
// of the second side. The first side holds the type's constants scaled by
// firstSideScale, the second side by secondSideScale.
//
// Built on the thread that builds the amp model. setParameter and setTubeType may be
// called from another thread while the audio thread runs processSample: the values
// they write are atomics read once per sample.
class ParametricPushPullPentodeCoupledStages
{
public:
    static constexpr int numValveTypes = 7;
    static constexpr int circuitSize = 2 * PentodeStageCircuit::size;
    static constexpr double firstSideScale = 1.025;
    static constexpr double secondSideScale = 0.975;

    static const PushPullValveConstants valveConstants[numValveTypes];
    static const double biasCorrections[numValveTypes];

    // circuit holds two PentodeStageCircuit records (first side, then second side). The
    // initial type is clamped to 0..6. With tabulate set every pair computes its own
    // curves and is primed at its resting drives; otherwise curves must be installed
    // (see PushPullCurveCache.h) before a type is processed.
    ParametricPushPullPentodeCoupledStages(const double* circuit, int tubeType, double gridBias, double secondDrive,
                                           double sampleRate, bool tabulate);
    virtual ~ParametricPushPullPentodeCoupledStages() = default;

    void setSampleRate(double newSampleRate);
    void reset();

    // Valve type from an index 0..7 (7 selects 6); indices outside are clamped.
    void setTubeType(int index) noexcept;

    // 0 grid bias -60..-30 V, 1 first offset and 2 second offset -10..+10 V, 3 valve
    // type; values are normalised and clamped to 0..1; other indices do nothing.
    void setParameter(int index, float value) noexcept;

    double processSample(double x) noexcept
    {
        const int t = tubeType.load(std::memory_order_relaxed);
        const Drives drives = drivesOf(t);
        return types[static_cast<size_t>(t)]->stages->processSample(drives.first(x), drives.second(x));
    }

    // processSample over a block, whose type, bias and offsets are read once at its start.
    void processBlock(const double* input, double* output, int numSamples) noexcept
    {
        const int t = tubeType.load(std::memory_order_relaxed);
        types[static_cast<size_t>(t)]->stages->processBlock(input, output, numSamples, drivesOf(t));
    }

    // The pair of a valve type (clamped to 0..6), for installing curves.
    PushPullPentodeCoupledStages* getStages(int type) noexcept { return types[clampType(type)]->stages.get(); }
    const PushPullPentodeCoupledStages* getStages(int type) const noexcept
    {
        return types[clampType(type)]->stages.get();
    }

    // Primes the pair of a valve type so that drives g1 and g2 give 0.
    void setStagesState(int type, double g1, double g2) noexcept { getStages(type)->setState(g1, g2); }

    int getTubeType() const noexcept { return tubeType.load(std::memory_order_relaxed); }
    double getGridBias() const noexcept { return gridBias.load(std::memory_order_relaxed); }
    double getFirstOffset() const noexcept { return firstOffset.load(std::memory_order_relaxed); }
    double getSecondOffset() const noexcept { return secondOffset.load(std::memory_order_relaxed); }
    double getSecondDrive() const noexcept { return secondDrive; }
    double getSampleRate() const noexcept { return sampleRate; }
    const double* getCircuit() const noexcept { return circuit.data(); }

    ParametricPushPullPentodeCoupledStages(const ParametricPushPullPentodeCoupledStages&) = delete;
    ParametricPushPullPentodeCoupledStages& operator=(const ParametricPushPullPentodeCoupledStages&) = delete;

private:
    // Each side's grid drive at input x.
    struct Drives
    {
        double bias, firstOffset, secondOffset, correction, secondDrive;

        double first(double x) const noexcept { return bias + x + firstOffset + correction; }
        double second(double x) const noexcept { return x * secondDrive + bias + secondOffset + correction; }
    };

    Drives drivesOf(int type) const noexcept
    {
        return { gridBias.load(std::memory_order_relaxed), firstOffset.load(std::memory_order_relaxed),
                 secondOffset.load(std::memory_order_relaxed), biasCorrections[type], secondDrive };
    }

    static size_t clampType(int type) noexcept
    {
        return static_cast<size_t>(type < 0 ? 0 : (type > numValveTypes - 1 ? numValveTypes - 1 : type));
    }

    struct ValveType
    {
        ValveType(const PushPullValveConstants& nominal, const double* circuit, double sampleRate, bool tabulate);

        ScaledPushPullPentode first, second;
        std::unique_ptr<PushPullPentodeCoupledStages> stages;
    };

    std::array<double, circuitSize> circuit;
    double sampleRate;
    std::atomic<double> gridBias, firstOffset{ 0.0 }, secondOffset{ 0.0 };
    double secondDrive;
    std::atomic<int> tubeType;
    std::array<std::unique_ptr<ValveType>, numValveTypes> types;

    static_assert(std::atomic<double>::is_always_lock_free, "the audio thread reads these without locks");
};

} // namespace Vantor
