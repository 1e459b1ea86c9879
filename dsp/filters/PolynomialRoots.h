#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

// Roots of real polynomials (coefficients in ascending powers) by Laguerre's method with deflation,
// a relative convergence test that loosens step by step, random restarts on the real axis and closed
// forms for the last one or two roots. A root is stored as (real, imaginary); real roots have an
// imaginary part of exactly 0 and complex roots come as adjacent exact conjugates.

namespace Vantor
{

namespace PolynomialRootsDetail
{

template <typename T>
struct Complex
{
    T re, im;
};

template <typename T>
Complex<T> operator+(Complex<T> a, Complex<T> b)
{
    return { a.re + b.re, a.im + b.im };
}
template <typename T>
Complex<T> operator-(Complex<T> a, Complex<T> b)
{
    return { a.re - b.re, a.im - b.im };
}
template <typename T>
Complex<T> operator*(Complex<T> a, Complex<T> b)
{
    return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re };
}
template <typename T>
Complex<T> operator*(T a, Complex<T> b)
{
    return { a * b.re, a * b.im };
}
template <typename T>
Complex<T> operator/(Complex<T> a, Complex<T> b)
{
    const T d = b.re * b.re + b.im * b.im;
    return { (a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d };
}
template <typename T>
T norm(Complex<T> a)
{
    return a.re * a.re + a.im * a.im;
}

// Restart points from a generator private to one call, with the classic C-library sequence and range
// (0 to 32767): results are reproducible and no caller shares state with another.
class RestartGenerator
{
public:
    int next()
    {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state / 65536u) % 32768u);
    }

private:
    std::uint32_t state = 1;
};

} // namespace PolynomialRootsDetail

// Solves in place: coefficients holds degree + 1 values and serves as the work area (entries below the
// leading non-zero coefficient are unspecified afterwards when more than two roots remained after the
// roots at zero). roots has room for degree (re, im) pairs. Returns the effective degree M, the number
// of roots written, or -1 when the step budget ran out (the roots found so far are written). Allocates
// nothing and shares no state: safe on the audio thread.
template <typename T>
int solvePolynomialRoots(T* coefficients, T* roots, int degree)
{
    using namespace PolynomialRootsDetail;
    using C = Complex<T>;

    const T initialTolerance = static_cast<T>(5.960464477539062e-14);
    const T toleranceGrowth = static_cast<T>(1.4142135);
    constexpr int stepsPerAttempt = 1000;

    T* a = coefficients;
    int M = degree;
    while (M > 0 && a[M] == static_cast<T>(0))
        --M;

    int written = 0;
    auto writeRoot = [&](T re, T im)
    {
        roots[2 * written] = re;
        roots[2 * written + 1] = im;
        ++written;
    };

    int e = 0;
    if (M >= 1 && a[0] == static_cast<T>(0))
    {
        e = 1;
        while (e < M && a[e] == static_cast<T>(0))
            ++e;
        for (int i = 0; i < e; ++i)
            writeRoot(static_cast<T>(0), static_cast<T>(0));
    }

    int n = M - e;
    int budget = 1000 * degree;
    RestartGenerator generator;

    while (n >= 3)
    {
        const T bound = static_cast<T>(1) + std::abs(a[e]) / std::abs(a[M]);
        C x{ static_cast<T>(0), static_cast<T>(0) };
        T u = initialTolerance;
        int steps = 0;

        auto restart = [&]
        {
            x = { static_cast<T>(2) * static_cast<T>(generator.next()) / static_cast<T>(32767) - static_cast<T>(1),
                  static_cast<T>(0) };
            u = initialTolerance;
            steps = 0;
        };

        for (;;)
        {
            // Horner at x (value, first and second derivative) and at the probe point with its real part
            // moved by the relative amount u.
            const C probe{ (static_cast<T>(1) + u) * x.re, x.im };
            C b{ a[M], static_cast<T>(0) }, d{ static_cast<T>(0), static_cast<T>(0) },
                f{ static_cast<T>(0), static_cast<T>(0) };
            C bProbe = b;
            for (int k = M - 1; k >= e; --k)
            {
                f = x * f + d;
                d = x * d + b;
                b = x * b + C{ a[k], static_cast<T>(0) };
                bProbe = probe * bProbe + C{ a[k], static_cast<T>(0) };
            }
            const C p = b, p1 = d, p2 = static_cast<T>(2) * f;

            if (norm(p) <= norm(bProbe - p))
                break;
            if (budget <= 0)
                return -1;
            if (steps >= stepsPerAttempt)
            {
                restart();
                continue;
            }

            const T nm1 = static_cast<T>(n - 1);
            const C Q = nm1 * (nm1 * (p1 * p1) - static_cast<T>(n) * (p * p2));
            const T magnitude = std::hypot(Q.re, Q.im);
            C s{ std::sqrt((magnitude + Q.re) / static_cast<T>(2)), std::sqrt((magnitude - Q.re) / static_cast<T>(2)) };
            if (Q.im < static_cast<T>(0))
                s.im = -s.im;
            if (p1.re * s.re + p1.im * s.im < static_cast<T>(0))
                s = { -s.re, -s.im };
            const C D = p1 + s;

            if (norm(D) <= static_cast<T>(0))
                restart();
            else
            {
                u *= toleranceGrowth;
                x = x - (static_cast<T>(n) * p) / D;
                if (norm(x) > static_cast<T>(4) * bound * bound)
                    restart();
                else
                    ++steps;
            }
            --budget;
        }

        if (u * std::sqrt(u) * x.re * x.re >= x.im * x.im)
        {
            writeRoot(x.re, static_cast<T>(0));
            for (int k = M; k >= e + 1; --k)
                a[k - 1] = a[k - 1] + x.re * a[k];
            e += 1;
            n -= 1;
        }
        else
        {
            writeRoot(x.re, x.im);
            writeRoot(x.re, -x.im);
            const T twiceReal = static_cast<T>(2) * x.re;
            const T magnitudeSquared = norm(x);
            for (int k = M; k >= e + 2; --k)
            {
                a[k - 1] = a[k - 1] + twiceReal * a[k];
                a[k - 2] = a[k - 2] - magnitudeSquared * a[k];
            }
            e += 2;
            n -= 2;
        }
    }

    const T c = a[M];
    if (n == 1)
        writeRoot(-a[e] / c, static_cast<T>(0));
    else if (n == 2)
    {
        const T c0 = a[e], c1 = a[e + 1];
        const T disc = c1 * c1 - static_cast<T>(4) * c * c0;
        const T k = static_cast<T>(-0.5) / c;
        if (disc >= static_cast<T>(0))
        {
            const T s = std::sqrt(disc);
            writeRoot((c1 - s) * k, static_cast<T>(0));
            writeRoot((c1 + s) * k, static_cast<T>(0));
        }
        else
        {
            const T s = std::sqrt(-disc);
            writeRoot(c1 * k, k * s);
            writeRoot(c1 * k, -(k * s));
        }
    }

    return M;
}

// Writes degree roots into roots: those of the polynomial in order, (0, 0) in every entry beyond its
// effective degree or left unfound by a failed search. Allocates nothing.
template <typename T>
void findPolynomialRootsInto(T* coefficients, int degree, T* roots)
{
    for (int i = 0; i < 2 * degree; ++i)
        roots[i] = static_cast<T>(0);
    int effective = degree;
    while (effective > 0 && coefficients[effective] == static_cast<T>(0))
        --effective;
    solvePolynomialRoots(coefficients, roots, effective);
}

// The roots in a new array of degree (re, im) pairs, as findPolynomialRootsInto fills it; null for
// degree 0.
template <typename T>
std::unique_ptr<T[]> findPolynomialRoots(T* coefficients, int degree)
{
    if (degree == 0)
        return nullptr;
    std::unique_ptr<T[]> roots(new T[2 * static_cast<size_t>(degree)]);
    findPolynomialRootsInto(coefficients, degree, roots.get());
    return roots;
}

} // namespace Vantor
