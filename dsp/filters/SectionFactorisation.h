#pragma once

#include "dsp/filters/BilinearTransform.h"
#include "dsp/filters/PolynomialRoots.h"
#include "dsp/filters/SectionFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Vantor
{

// N + 1 coefficients in ascending powers of s.
template <typename T, int N>
struct FixedOrderPolynomial
{
    T& operator[](int i) { return coefficients[static_cast<size_t>(i)]; }
    const T& operator[](int i) const { return coefficients[static_cast<size_t>(i)]; }
    T* data() { return coefficients.data(); }
    const T* data() const { return coefficients.data(); }

    std::array<T, N + 1> coefficients{};
};

// Turns an analog transfer function of order N into a cascade of first- and second-order sections:
// roots of numerator and denominator, a fixed root order, a zero-to-pole grouping (the section map),
// section polynomials, sections taken from pools sized for two complete cascades, and the overall
// gain spread over the sections before each is bilinear-transformed.
//
// Everything is fixed storage inside the object: a factorisation allocates nothing and takes no lock,
// so it can run on the audio thread. It fills the spare cascade (nextSections) and never touches the
// running one (currentSections).
template <typename T, int N>
class SectionFactorisation
{
public:
    static_assert(N >= 1, "a factorised filter has order 1 or more");

    static constexpr int firstOrderPoolSize = 2 * N;
    static constexpr int secondOrderPoolSize = 2 * (N / 2);

    // Largest change of an ordered root magnitude since the previous factorisation; minus infinity
    // when the polynomial has no roots, so that no threshold is reached.
    struct RootMovement
    {
        T zeros;
        T poles;
    };

    SectionFactorisation(int rootMatchingMode, int rootOrderingMode)
        : matchingMode(rootMatchingMode), orderingMode(rootOrderingMode)
    {
        gainSection.digitalNumerator[0] = static_cast<T>(1);
        currentSections.fill(nullptr);
        nextSections.fill(nullptr);
        sectionMap.fill(-1);
        previousSectionMap.fill(-1);
        zeroMagnitudes.fill(static_cast<T>(0));
        poleMagnitudes.fill(static_cast<T>(0));
    }

    virtual ~SectionFactorisation() = default;

    SectionFactorisation(const SectionFactorisation&) = delete;
    SectionFactorisation& operator=(const SectionFactorisation&) = delete;

    // The factorisation sequence, in calling order. numerator and denominator must hold the set first.

    // Degrees, roots (the polynomials are the root finder's work area; their leading coefficients
    // survive) and the root order.
    void findRoots()
    {
        zeroCount = degreeOf(numerator);
        poleCount = degreeOf(denominator);
        solveInto(numerator, zeroCount, zeros);
        solveInto(denominator, poleCount, poles);
        orderRoots(zeros.data(), zeroCount);
        orderRoots(poles.data(), poleCount);
    }

    // Stores the magnitudes of the ordered roots and reports how far they moved. A difference that is
    // not a number counts as no movement.
    RootMovement recordRootMagnitudes()
    {
        return { recordMagnitudes(zeros, zeroCount, zeroMagnitudes),
                 recordMagnitudes(poles, poleCount, poleMagnitudes) };
    }

    // Matching by matchingMode (0 or 1; other values keep the map). Returns whether the new map differs
    // from the one in force before.
    bool matchRoots()
    {
        if (matchingMode == 0)
            matchRootsToSections(zeros.data(), poles.data(), zeroCount, poleCount);
        else if (matchingMode == 1)
            matchRootsToSectionsAlternate(zeros.data(), poles.data(), zeroCount, poleCount);
        return sectionMap != previousSectionMap;
    }

    // Builds, loads and transforms the spare cascade at the given rate.
    void buildNextCascade(float sampleRate)
    {
        std::array<FixedOrderPolynomial<T, 2>, N> numerators{}, denominators{};
        const int counted = countSections(zeros.data(), poles.data(), zeroCount, poleCount);
        const int built = buildSectionPolynomials(numerators.data(), denominators.data(), zeros.data(), poles.data(),
                                                  zeroCount, poleCount);
        // The two walks agree for every proper set; for an improper one no built section is dropped and
        // no empty one is loaded.
        loadSectionFilters(numerators.data(), denominators.data(), std::max(counted, built));
        computeSectionCoefficients(nextSections.data(), nextSectionCount, sampleRate);
    }

    // The spare cascade becomes the running one and the other way round.
    void exchangeCascades()
    {
        std::swap(currentSections, nextSections);
        std::swap(currentSectionCount, nextSectionCount);
    }

    // The steps themselves.

    void orderRoots(T* roots, int count) const
    {
        if (count < 2 || (orderingMode != 0 && orderingMode != 1))
            return;
        const bool ascending = orderingMode == 0;
        for (bool swapped = true; swapped;)
        {
            swapped = false;
            for (int i = 0; i + 1 < count; ++i)
            {
                const T first = magnitude(roots, i), second = magnitude(roots, i + 1);
                if (ascending ? second < first : second > first)
                {
                    std::swap(roots[2 * i], roots[2 * i + 2]);
                    std::swap(roots[2 * i + 1], roots[2 * i + 3]);
                    swapped = true;
                }
            }
        }
    }

    // Complex zero pairs go over the first adjacent pole pair of one kind; real zeros over the first
    // real pole, or in pairs over a complex pole pair.
    void matchRootsToSections(const T* z, const T* p, int zCount, int pCount)
    {
        Taken zeroTaken{}, poleTaken{};
        startMatching(zCount);

        for (int i = 0; i < zCount;)
        {
            if (isComplex(z, i))
            {
                int j = 0;
                while (j + 1 < pCount &&
                       !(!poleTaken[j] && !poleTaken[j + 1] && isComplex(p, j) == isComplex(p, j + 1)))
                    ++j;
                if (j + 1 < pCount && i + 1 < zCount)
                {
                    pair(i, i + 1, j, j + 1, zeroTaken, poleTaken);
                    i += 2;
                }
                else
                    i += 1;
                continue;
            }

            int step = 1;
            for (int j = 0; j < pCount; ++j)
            {
                if (isComplex(p, j))
                {
                    if (i + 1 < zCount && !poleTaken[j] && j + 1 < pCount && !isComplex(z, i + 1) && !zeroTaken[i + 1])
                    {
                        pair(i, i + 1, j, j + 1, zeroTaken, poleTaken);
                        step = 2;
                        break;
                    }
                }
                else if (!poleTaken[j])
                {
                    assign(i, j, zeroTaken, poleTaken);
                    break;
                }
            }
            i += step;
        }

        completeMatching(zCount, pCount, zeroTaken, poleTaken);
    }

    // Each zero goes over the first free pole; a complex zero pair over a real pole takes the next real
    // pole with it, a real zero over a complex pole pair takes the next real zero with it.
    void matchRootsToSectionsAlternate(const T* z, const T* p, int zCount, int pCount)
    {
        Taken zeroTaken{}, poleTaken{};
        startMatching(zCount);

        for (int i = 0; i < zCount; ++i)
        {
            if (zeroTaken[i])
                continue;
            const int j = firstFree(poleTaken, pCount, [](int) { return true; });
            if (j < 0)
                continue;

            const bool zeroComplex = isComplex(z, i) && i + 1 < zCount;
            const bool poleComplex = isComplex(p, j) && j + 1 < pCount;

            if (zeroComplex && poleComplex)
                pair(i, i + 1, j, j + 1, zeroTaken, poleTaken);
            else if (zeroComplex)
            {
                const int k = firstFree(poleTaken, pCount, [&](int c) { return c != j && !isComplex(p, c); });
                if (k >= 0)
                    pair(i, i + 1, j, k, zeroTaken, poleTaken);
                else
                {
                    const int m =
                        firstFree(poleTaken, pCount, [&](int c) { return isComplex(p, c) && c + 1 < pCount; });
                    if (m >= 0)
                        pair(i, i + 1, m, m + 1, zeroTaken, poleTaken);
                }
            }
            else if (poleComplex)
            {
                const int k = firstFree(zeroTaken, zCount, [&](int c) { return c != i && !isComplex(z, c); });
                if (k >= 0)
                    pair(i, k, j, j + 1, zeroTaken, poleTaken);
            }
            else
                assign(i, j, zeroTaken, poleTaken);
        }

        completeMatching(zCount, pCount, zeroTaken, poleTaken);
    }

    int countSections(const T* z, const T* p, int zCount, int pCount) const
    {
        Taken poleTaken{};
        int count = 0;
        for (int i = 0; i < pCount; ++i)
        {
            const int k = firstZeroMappedTo(i, zCount);
            const bool complexPole = isComplex(p, i) && i + 1 < pCount;
            if (k >= 0 && !poleTaken[i])
            {
                if (complexPole)
                {
                    poleTaken[i] = poleTaken[i + 1] = true;
                    ++i;
                }
                else if (isComplex(z, k))
                {
                    poleTaken[i] = true;
                    const int c = conjugateOf(z, k, zCount);
                    if (c >= 0 && isPoleIndex(sectionMap[c], pCount))
                        poleTaken[sectionMap[c]] = true;
                    ++i;
                }
                else
                    poleTaken[i] = true;
            }
            else if (complexPole)
                ++i;
            ++count;
        }
        return count;
    }

    // One numerator and one denominator per section, sections numbered from 0; returns how many.
    int buildSectionPolynomials(FixedOrderPolynomial<T, 2>* numerators, FixedOrderPolynomial<T, 2>* denominators,
                                const T* z, const T* p, int zCount, int pCount) const
    {
        Taken poleTaken{};
        int s = 0;
        for (int i = 0; i < pCount; ++i)
        {
            if (poleTaken[i])
                continue;
            const int k = firstZeroMappedTo(i, zCount);
            const bool complexPole = isComplex(p, i) && i + 1 < pCount;

            if (k < 0)
            {
                numerators[s] = constantOne();
                if (complexPole)
                {
                    denominators[s] = quadratic(p, i, i + 1);
                    poleTaken[i] = poleTaken[i + 1] = true;
                }
                else
                {
                    denominators[s] = linear(p, i);
                    poleTaken[i] = true;
                }
            }
            else if (complexPole)
            {
                denominators[s] = quadratic(p, i, i + 1);
                poleTaken[i] = poleTaken[i + 1] = true;
                const int partner = firstZeroMappedTo(i + 1, zCount);
                if (isComplex(z, k))
                {
                    const int other = partner >= 0 ? partner : conjugateOf(z, k, zCount);
                    numerators[s] = other >= 0 ? quadratic(z, k, other) : linear(z, k);
                }
                else
                    numerators[s] = partner >= 0 ? quadratic(z, k, partner) : linear(z, k);
            }
            else if (isComplex(z, k))
            {
                const int c = conjugateOf(z, k, zCount);
                const int m = c >= 0 ? sectionMap[c] : -1;
                poleTaken[i] = true;
                if (isPoleIndex(m, pCount) && m != i && !poleTaken[m])
                {
                    numerators[s] = quadratic(z, k, c);
                    denominators[s] = quadratic(p, i, m);
                    poleTaken[m] = true;
                }
                else
                {
                    // Only an improper set (more zeros than poles) lacks the partner's pole.
                    numerators[s] = linear(z, k);
                    denominators[s] = linear(p, i);
                }
            }
            else
            {
                numerators[s] = linear(z, k);
                denominators[s] = linear(p, i);
                poleTaken[i] = true;
            }
            ++s;
        }
        return s;
    }

    // Takes a free pool section for each section with a pole (quadratic denominator: second order,
    // linear: first order), cleared and at rest, and loads its analog polynomials. A section without a
    // pole cannot occur for proper sets and is left out, never loaded as a null section.
    void loadSectionFilters(const FixedOrderPolynomial<T, 2>* numerators,
                            const FixedOrderPolynomial<T, 2>* denominators, int sectionCount)
    {
        nextSections.fill(nullptr);
        int loaded = 0;
        for (int s = 0; s < sectionCount && loaded < N; ++s)
        {
            const auto& den = denominators[s];
            const auto& num = numerators[s];
            TBaseFilter<T>* section = nullptr;
            if (!(den[2] == static_cast<T>(0)))
                section = freeSection(secondOrderPool, loaded);
            else if (!(den[1] == static_cast<T>(0)))
                section = freeSection(firstOrderPool, loaded);
            if (section == nullptr)
                continue;

            section->clear();
            section->reset();
            for (int i = 0; i <= polynomialDegree(num); ++i)
                section->analogNumerator[i] = num[i];
            for (int i = 0; i <= polynomialDegree(den); ++i)
                section->analogDenominator[i] = den[i];
            nextSections[static_cast<size_t>(loaded++)] = section;
        }
        nextSectionCount = loaded;
    }

    // Normalises each section by its gain, then gives the sections the residual gain in proportion to
    // their orders (its sign to the first one), so the cascade keeps the leading-coefficient ratio of the
    // whole function, and transforms each section.
    void computeSectionCoefficients(TBaseFilter<T>* const* sections, int count, float sampleRate)
    {
        if (count <= 0)
            return;

        T Pn = static_cast<T>(1), Pd = static_cast<T>(1);
        for (int i = 0; i < count; ++i)
        {
            auto* section = sections[i];
            const T inverseGain = static_cast<T>(1) / section->getGain();
            for (int c = 0; c <= section->order; ++c)
                section->analogNumerator[c] *= inverseGain;

            int top = section->order;
            while (top > 0 && section->analogNumerator[top] == static_cast<T>(0))
                --top;
            Pn *= section->analogNumerator[top];
            Pd *= section->analogDenominator[section->order];
        }

        const T Ln = numerator[zeroCount], Ld = denominator[poleCount];
        const T K = (Ln / Pn) / (Ld / Pd);
        const T base = std::pow(std::abs(K), static_cast<T>(1) / static_cast<T>(poleCount));

        for (int i = 0; i < count; ++i)
        {
            auto* section = sections[i];
            T f = std::pow(base, static_cast<T>(section->order));
            if (K < static_cast<T>(0) && i == 0)
                f = -f;
            for (int c = 0; c <= section->order; ++c)
                section->analogNumerator[c] *= f;
            bilinearTransform<T>(sampleRate, section->analogDenominator.get(), section->analogNumerator.get(),
                                 section->digitalDenominator.get(), section->digitalNumerator.get(), section->order);
        }
    }

    TZeroOrderFilter<T> gainSection;
    std::array<TBilinearFilterExtended<T>, firstOrderPoolSize> firstOrderPool;
    std::array<TBiquadraticFilter<T>, secondOrderPoolSize> secondOrderPool;

    int currentSectionCount = 0;
    int nextSectionCount = 0;
    std::array<TBaseFilter<T>*, N> currentSections;
    std::array<TBaseFilter<T>*, N> nextSections;

    FixedOrderPolynomial<T, N> numerator;
    FixedOrderPolynomial<T, N> denominator;

    std::array<int, N> sectionMap;
    std::array<int, N> previousSectionMap;
    std::array<T, N> zeroMagnitudes;
    std::array<T, N> poleMagnitudes;

    // The ordered roots of the last factorisation as (re, im) pairs; entries from the count on are (0, 0).
    std::array<T, 2 * N> zeros{};
    std::array<T, 2 * N> poles{};
    int zeroCount = 0;
    int poleCount = 0;

    int matchingMode;
    int orderingMode;

private:
    using Taken = std::array<bool, N>;

    static bool isComplex(const T* roots, int i) { return !(roots[2 * i + 1] == static_cast<T>(0)); }
    static T magnitude(const T* roots, int i)
    {
        return std::sqrt(roots[2 * i] * roots[2 * i] + roots[2 * i + 1] * roots[2 * i + 1]);
    }
    static bool isPoleIndex(int j, int pCount) { return j >= 0 && j < pCount; }

    static int degreeOf(const FixedOrderPolynomial<T, N>& polynomial)
    {
        for (int i = N; i >= 1; --i)
            if (!(polynomial[i] == static_cast<T>(0)))
                return i;
        return 0;
    }

    static void solveInto(FixedOrderPolynomial<T, N>& polynomial, int degree, std::array<T, 2 * N>& roots)
    {
        roots.fill(static_cast<T>(0));
        if (degree >= 1)
            solvePolynomialRoots(polynomial.data(), roots.data(), degree);
    }

    static T recordMagnitudes(const std::array<T, 2 * N>& roots, int count, std::array<T, N>& magnitudes)
    {
        T moved = count > 0 ? static_cast<T>(0) : -std::numeric_limits<T>::infinity();
        for (int i = 0; i < count; ++i)
        {
            const T m = magnitude(roots.data(), i);
            const T difference = std::abs(magnitudes[static_cast<size_t>(i)] - m);
            if (difference > moved)
                moved = difference;
            magnitudes[static_cast<size_t>(i)] = m;
        }
        return moved;
    }

    static int polynomialDegree(const FixedOrderPolynomial<T, 2>& polynomial)
    {
        return !(polynomial[2] == static_cast<T>(0)) ? 2 : !(polynomial[1] == static_cast<T>(0)) ? 1 : 0;
    }

    static FixedOrderPolynomial<T, 2> constantOne()
    {
        return { { static_cast<T>(1), static_cast<T>(0), static_cast<T>(0) } };
    }
    static FixedOrderPolynomial<T, 2> linear(const T* roots, int i)
    {
        return { { -roots[2 * i], static_cast<T>(1), static_cast<T>(0) } };
    }

    // Real parts of the coefficients of (s - r1)(s - r2): exact for a conjugate pair or two real roots.
    static FixedOrderPolynomial<T, 2> quadratic(const T* roots, int i, int j)
    {
        const T re1 = roots[2 * i], im1 = roots[2 * i + 1], re2 = roots[2 * j], im2 = roots[2 * j + 1];
        return { { re1 * re2 - im1 * im2, -(re1 + re2), static_cast<T>(1) } };
    }

    // The last complex zero that mirrors zero k exactly; -1 when there is none.
    static int conjugateOf(const T* z, int k, int zCount)
    {
        int found = -1;
        for (int l = 0; l < zCount; ++l)
            if (isComplex(z, l) && z[2 * l] == z[2 * k] && z[2 * l + 1] == -z[2 * k + 1])
                found = l;
        return found;
    }

    int firstZeroMappedTo(int pole, int zCount) const
    {
        for (int k = 0; k < zCount; ++k)
            if (sectionMap[static_cast<size_t>(k)] == pole)
                return k;
        return -1;
    }

    template <typename Accept>
    static int firstFree(const Taken& taken, int count, Accept accept)
    {
        for (int c = 0; c < count; ++c)
            if (!taken[static_cast<size_t>(c)] && accept(c))
                return c;
        return -1;
    }

    void startMatching(int zCount)
    {
        if (sectionMap != previousSectionMap)
            previousSectionMap = sectionMap;
        for (int i = zCount; i < N; ++i)
            sectionMap[static_cast<size_t>(i)] = -1;
    }

    void assign(int zero, int pole, Taken& zeroTaken, Taken& poleTaken)
    {
        sectionMap[static_cast<size_t>(zero)] = pole;
        zeroTaken[static_cast<size_t>(zero)] = poleTaken[static_cast<size_t>(pole)] = true;
    }

    void pair(int zero1, int zero2, int pole1, int pole2, Taken& zeroTaken, Taken& poleTaken)
    {
        assign(zero1, pole1, zeroTaken, poleTaken);
        assign(zero2, pole2, zeroTaken, poleTaken);
    }

    void completeMatching(int zCount, int pCount, Taken& zeroTaken, Taken& poleTaken)
    {
        for (int i = 0; i < zCount; ++i)
        {
            if (zeroTaken[static_cast<size_t>(i)])
                continue;
            const int j = firstFree(poleTaken, pCount, [](int) { return true; });
            if (j < 0)
                return;
            assign(i, j, zeroTaken, poleTaken);
        }
    }

    template <typename Pool>
    TBaseFilter<T>* freeSection(Pool& pool, int loaded)
    {
        for (auto& candidate : pool)
        {
            TBaseFilter<T>* section = &candidate;
            bool inUse = false;
            for (int c = 0; c < currentSectionCount && !inUse; ++c)
                inUse = currentSections[static_cast<size_t>(c)] == section;
            for (int c = 0; c < loaded && !inUse; ++c)
                inUse = nextSections[static_cast<size_t>(c)] == section;
            if (!inUse)
                return section;
        }
        return nullptr;
    }
};

} // namespace Vantor
