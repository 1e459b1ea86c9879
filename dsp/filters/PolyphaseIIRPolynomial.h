/*
 * Does polynomial arithmetic by value: sums and products are new objects and the operands stay
 * unchanged, so a product can be accumulated starting from the shared constant 1.
 */
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace Vantor
{

// Real polynomial of variable degree, coefficients in ascending powers of the variable.
// Only used while designing, never on the audio thread.
template <typename T>
class Polynomial
{
public:
    explicit Polynomial(std::vector<T> ascendingCoefficients) : coefficients(std::move(ascendingCoefficients))
    {
        // An empty list becomes the constant 0, which keeps the degree at 0 or more and the size
        // sum in multiply from wrapping.
        if (coefficients.empty())
            coefficients.push_back(static_cast<T>(0));
    }

    static const Polynomial& one()
    {
        static const Polynomial unit(std::vector<T>{ static_cast<T>(1) });
        return unit;
    }

    // Counts stored coefficients, so a zero in the top place still counts: {1, 0} has degree 1.
    int getDegree() const noexcept { return static_cast<int>(coefficients.size()) - 1; }
    T operator[](int power) const noexcept { return coefficients[static_cast<size_t>(power)]; }

    static Polynomial add(const Polynomial& a, const Polynomial& b)
    {
        const Polynomial& longer = a.getDegree() >= b.getDegree() ? a : b;
        const Polynomial& shorter = &longer == &a ? b : a;
        // Copying the longer operand keeps its upper powers: {1, 2, 3} plus {4, 5} gives {5, 7,
        // 3}.
        Polynomial sum(longer);
        for (size_t i = 0; i < shorter.coefficients.size(); ++i)
            sum.coefficients[i] += shorter.coefficients[i];
        return sum;
    }

    static Polynomial multiply(const Polynomial& a, const Polynomial& b)
    {
        // Degrees add, hence the minus one: {1, 1} times {1, 2} gives {1, 3, 2}.
        std::vector<T> product(a.coefficients.size() + b.coefficients.size() - 1, static_cast<T>(0));
        for (size_t i = 0; i < a.coefficients.size(); ++i)
            for (size_t j = 0; j < b.coefficients.size(); ++j)
                product[i + j] += a.coefficients[i] * b.coefficients[j];
        return Polynomial(std::move(product));
    }

private:
    std::vector<T> coefficients;
};

} // namespace Vantor
