#pragma once

#include "dsp/filters/PolynomialRoots.h"
#include "foundation/NumberText.h"
#include "foundation/String.h"

#include <algorithm>
#include <cmath>
#include <memory>

// The sections of a factorised cascade: a gain section and first- and second-order sections designed
// in the analog domain and run in direct form I. First-order sections keep two past inputs and outputs
// like second-order ones, so that signal state can pass between the two kinds.

namespace Vantor
{

// Analog and digital coefficients of one section, order + 1 of each (analog in ascending powers of s,
// digital in ascending powers of z^-1 with digitalDenominator[0] = 1).
template <typename T>
class TFilterCoefficients
{
public:
    explicit TFilterCoefficients(int filterOrder) : order(filterOrder)
    {
        if (order >= 0)
        {
            const size_t n = static_cast<size_t>(order) + 1;
            analogDenominator.reset(new T[n]());
            analogNumerator.reset(new T[n]());
            digitalDenominator.reset(new T[n]());
            digitalNumerator.reset(new T[n]());
        }
    }

    virtual ~TFilterCoefficients() = default;

    TFilterCoefficients(const TFilterCoefficients&) = delete;
    TFilterCoefficients& operator=(const TFilterCoefficients&) = delete;

    virtual void clear()
    {
        for (int i = 0; i <= order; ++i)
            analogDenominator[i] = analogNumerator[i] = digitalDenominator[i] = digitalNumerator[i] = static_cast<T>(0);
    }

    // The digital transfer function as a fraction over three lines, for inspection.
    virtual String digitalTransferFunctionText() const
    {
        return fractionText("Digital Filter TF = ", polynomialText(digitalNumerator.get(), "*z^-1", "*z^-"),
                            polynomialText(digitalDenominator.get(), "*z^-1", "*z^-"), String(""));
    }

    // The analog transfer function as a fraction; a non-empty gainText follows the fraction bar.
    virtual String analogTransferFunctionText(const String& gainText) const
    {
        return fractionText("Analog Filter TF = ", polynomialText(analogNumerator.get(), "*s", "*s^"),
                            polynomialText(analogDenominator.get(), "*s", "*s^"), gainText);
    }

    virtual String toString() const { return analogTransferFunctionText(String("")); }

    int order;
    std::unique_ptr<T[]> analogDenominator;
    std::unique_ptr<T[]> analogNumerator;
    std::unique_ptr<T[]> digitalDenominator;
    std::unique_ptr<T[]> digitalNumerator;

protected:
    // printf "%f" of the value as a double (zero too gets its six decimals).
    static String fixedText(T value)
    {
        return String::fromStdString(NumberText::formatDouble(static_cast<double>(value), "%f"));
    }

private:
    // Terms joined by " + ": the coefficient, then linearSuffix for power 1, powerPrefix and the power
    // above it.
    String polynomialText(const T* coefficients, const char* linearSuffix, const char* powerPrefix) const
    {
        String text("");
        for (int i = 0; i <= order; ++i)
        {
            if (i > 0)
                text = text + " + ";
            text = text + fixedText(coefficients[i]);
            if (i == 1)
                text = text + linearSuffix;
            else if (i > 1)
                text = text + powerPrefix + String(i, "%d");
        }
        return text;
    }

    static String repeated(const char* piece, int64_t count)
    {
        String text("");
        for (int64_t i = 0; i < count; ++i)
            text = text + piece;
        return text;
    }

    static String fractionText(const char* heading, const String& numeratorLine, const String& denominatorLine,
                               const String& gainText)
    {
        const String head(heading);
        const String blanks = repeated(" ", head.length());
        String bar = head + repeated("-", std::max(numeratorLine.length(), denominatorLine.length()));
        if (!gainText.isNullOrEmpty())
            bar = bar + " Gain = " + gainText;
        return String("\n") + blanks + numeratorLine + "\n" + bar + "\n" + blanks + denominatorLine + "\n";
    }
};

// A section with its signal state: entries 1 and 2 of the histories hold x[n-1], x[n-2] and
// y[n-1], y[n-2]. A history order below 0 means the section's own order.
template <typename T>
class TBaseFilter : public TFilterCoefficients<T>
{
public:
    TBaseFilter(int filterOrder, int pastSamples)
        : TFilterCoefficients<T>(filterOrder), historyOrder(pastSamples < 0 ? filterOrder : pastSamples)
    {
        if (historyOrder >= 0)
        {
            inputHistory.reset(new T[static_cast<size_t>(historyOrder) + 1]());
            outputHistory.reset(new T[static_cast<size_t>(historyOrder) + 1]());
        }
    }

    String toString() const override { return this->analogTransferFunctionText(this->fixedText(getGain())); }

    virtual void reset()
    {
        for (int k = 0; k <= historyOrder; ++k)
            inputHistory[k] = outputHistory[k] = static_cast<T>(0);
    }

    // other holds at least as many past samples as this section.
    virtual void copyState(const TBaseFilter& other)
    {
        for (int k = 0; k <= historyOrder; ++k)
        {
            inputHistory[k] = other.inputHistory[k];
            outputHistory[k] = other.outputHistory[k];
        }
    }

    // The factor by which the factorizer divides the analog numerator before spreading the overall gain.
    virtual T getGain() const = 0;

    // omega in radians per sample.
    virtual T getMagnitude(T /*omega*/, bool /*inDecibels*/) const { return static_cast<T>(0); }

    virtual void processBlock(const T* input, T* output, int count)
    {
        for (int i = 0; i < count; ++i)
            output[i] = processSample(input[i]);
    }

    virtual T processSample(T input) = 0;

    std::unique_ptr<T[]> inputHistory;
    std::unique_ptr<T[]> outputHistory;
    int historyOrder;

protected:
    // One step of both histories of a first- or second-order section.
    void shiftHistories(T x, T y)
    {
        inputHistory[2] = inputHistory[1];
        inputHistory[1] = x;
        outputHistory[2] = outputHistory[1];
        outputHistory[1] = y;
    }

    // A first- or second-order section's block: y = difference(x, x[n-1], x[n-2], y[n-1], y[n-2]) with
    // the histories in locals, so that the stores to output do not make every sample reload them. Two
    // samples a step, the second reading the first's values where they are, spare the histories' moves.
    template <typename Difference>
    void runBlock(const T* input, T* output, int count, Difference difference)
    {
        T x1 = inputHistory[1], x2 = inputHistory[2], y1 = outputHistory[1], y2 = outputHistory[2];
        int i = 0;
        for (; i + 1 < count; i += 2)
        {
            const T xa = input[i], xb = input[i + 1];
            const T ya = difference(xa, x1, x2, y1, y2);
            const T yb = difference(xb, xa, x1, ya, y1);
            output[i] = ya;
            output[i + 1] = yb;
            x2 = xa;
            x1 = xb;
            y2 = ya;
            y1 = yb;
        }
        if (i < count)
        {
            const T x = input[i];
            const T y = difference(x, x1, x2, y1, y2);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            output[i] = y;
        }
        inputHistory[1] = x1;
        inputHistory[2] = x2;
        outputHistory[1] = y1;
        outputHistory[2] = y2;
    }
};

// The gain-only section.
template <typename T>
class TZeroOrderFilter : public TBaseFilter<T>
{
public:
    TZeroOrderFilter() : TBaseFilter<T>(0, -1) {}

    T getGain() const override { return this->digitalNumerator[0]; }
    T processSample(T x) override { return x * this->digitalNumerator[0]; }
};

template <typename T>
class TBilinearFilter : public TBaseFilter<T>
{
protected:
    TBilinearFilter() : TBaseFilter<T>(1, 2) {}
};

// First-order section that also keeps x[n-2] and y[n-2].
template <typename T>
class TBilinearFilterExtended : public TBilinearFilter<T>
{
public:
    // Whichever of the gains at s = 0 and s -> infinity is larger in magnitude, with its sign.
    T getGain() const override
    {
        T g = static_cast<T>(0);
        for (int i = 0; i <= this->order; ++i)
        {
            const T r = this->analogNumerator[i] / this->analogDenominator[i];
            if (std::abs(g) < std::abs(r))
                g = r;
        }
        return g;
    }

    T getMagnitude(T omega, bool inDecibels) const override
    {
        const T d = this->digitalDenominator[0];
        const T b0 = this->digitalNumerator[0] / d, b1 = this->digitalNumerator[1] / d;
        const T a1 = this->digitalDenominator[1] / d;
        const T c = std::cos(omega);
        const T B = b0 * b0 + b1 * b1 + static_cast<T>(2) * b0 * b1 * c;
        const T A = static_cast<T>(1) + a1 * a1 + static_cast<T>(2) * a1 * c;
        const T r = B / A;
        const T m = std::copysign(std::sqrt(std::abs(r)), r);
        return inDecibels ? static_cast<T>(20) * std::log10(m) : m;
    }

    T processSample(T x) override
    {
        const T y = difference(this->digitalNumerator.get(), this->digitalDenominator.get(), x, this->inputHistory[1],
                               this->outputHistory[1]);
        this->shiftHistories(x, y);
        return y;
    }

    void processBlock(const T* input, T* output, int count) override
    {
        const T b[2] = { this->digitalNumerator[0], this->digitalNumerator[1] };
        const T a[2] = { this->digitalDenominator[0], this->digitalDenominator[1] };
        this->runBlock(input, output, count, [&](T x, T x1, T, T y1, T) { return difference(b, a, x, x1, y1); });
    }

private:
    static T difference(const T* b, const T* a, T x, T x1, T y1) { return b[0] * x + b[1] * x1 - a[1] * y1; }
};

// Second-order section.
template <typename T>
class TBiquadraticFilter : public TBaseFilter<T>
{
public:
    TBiquadraticFilter() : TBaseFilter<T>(2, -1) {}

    // Root magnitude ratios of zeros over poles (at least 1 each) times the leading numerator
    // coefficient. The roots go to fixed local storage: this runs on the audio thread.
    T getGain() const override
    {
        const T* num = this->analogNumerator.get();
        const T* den = this->analogDenominator.get();
        if (num[2] == static_cast<T>(0) && num[1] == static_cast<T>(0))
            return num[0] / den[0];

        const bool quadratic = !(num[2] == static_cast<T>(0));
        T numeratorWork[3] = { num[0], num[1], num[2] };
        T denominatorWork[3] = { den[0], den[1], den[2] };
        T zeros[4], poles[4];
        findPolynomialRootsInto(numeratorWork, quadratic ? 2 : 1, zeros);
        findPolynomialRootsInto(denominatorWork, this->order, poles);

        auto magnitude = [](const T* root) { return std::sqrt(root[0] * root[0] + root[1] * root[1]); };
        T g = std::max(static_cast<T>(1), magnitude(zeros) / magnitude(poles));
        if (quadratic)
            g = g * std::max(static_cast<T>(1), magnitude(zeros + 2) / magnitude(poles + 2));
        const T c = num[this->order];
        if (!(c == static_cast<T>(0)))
            g = g * c;
        return g;
    }

    T getMagnitude(T omega, bool inDecibels) const override
    {
        const T d = this->digitalDenominator[0];
        const T b0 = this->digitalNumerator[0] / d, b1 = this->digitalNumerator[1] / d,
                b2 = this->digitalNumerator[2] / d;
        const T a1 = this->digitalDenominator[1] / d, a2 = this->digitalDenominator[2] / d;
        const T s = std::sin(omega / static_cast<T>(2));
        const T phi = static_cast<T>(4) * s * s;
        const T sumB = b0 + b1 + b2, sumA = static_cast<T>(1) + a1 + a2;
        const T B = sumB * sumB - phi * (b1 * (b0 + b2) + static_cast<T>(4) * b0 * b2) + phi * phi * b0 * b2;
        const T A = sumA * sumA - phi * (a1 * (static_cast<T>(1) + a2) + static_cast<T>(4) * a2) + phi * phi * a2;
        const T L = static_cast<T>(10) * std::log10(B) - static_cast<T>(10) * std::log10(A);
        return inDecibels ? L : std::pow(static_cast<T>(10), static_cast<T>(0.05) * L);
    }

    T processSample(T x) override
    {
        const T* xh = this->inputHistory.get();
        const T* yh = this->outputHistory.get();
        const T y =
            difference(this->digitalNumerator.get(), this->digitalDenominator.get(), x, xh[1], xh[2], yh[1], yh[2]);
        this->shiftHistories(x, y);
        return y;
    }

    void processBlock(const T* input, T* output, int count) override
    {
        const T b[3] = { this->digitalNumerator[0], this->digitalNumerator[1], this->digitalNumerator[2] };
        const T a[3] = { this->digitalDenominator[0], this->digitalDenominator[1], this->digitalDenominator[2] };
        this->runBlock(input, output, count,
                       [&](T x, T x1, T x2, T y1, T y2) { return difference(b, a, x, x1, x2, y1, y2); });
    }

private:
    static T difference(const T* b, const T* a, T x, T x1, T x2, T y1, T y2)
    {
        return b[0] * x + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2;
    }
};

} // namespace Vantor
