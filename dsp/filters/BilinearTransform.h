#pragma once

// Analog-to-digital transfer functions by the bilinear transform s = 2 fs (1 - z^-1) / (1 + z^-1),
// without prewarping.
//
// Analog polynomials are in ascending powers of s, digital ones in ascending powers of z^-1; the
// denominator always comes first. The digital denominator is normalised so that its entry 0 is 1.
// Top powers that are zero in both analog polynomials are dropped before the transform (their digital
// entries are written as 0), so trailing zero coefficients never add a common factor (1 + z^-1).
//
// Every member is the same routine; they differ only in the size of their fixed working storage, so
// the order passed must not exceed the member's capacity minus one (16 for bilinearTransformN). None of
// them allocates, locks or keeps state: they are safe on the audio thread.

namespace Vantor
{

// The routine behind every member, with working storage for Capacity coefficients (orders up to Capacity - 1).
template <typename T, int Capacity>
void bilinearTransformWithCapacity(float sampleRate, const T* analogDenominator, const T* analogNumerator,
                                   T* digitalDenominator, T* digitalNumerator, int order)
{
    static_assert(Capacity >= 1, "the transform needs room for the constant term");

    int n = order;
    while (n > 0 && analogDenominator[n] == static_cast<T>(0) && analogNumerator[n] == static_cast<T>(0))
        --n;

    const T K = static_cast<T>(sampleRate) * static_cast<T>(2);

    // Ascending powers of z while expanding: P = K^k (z - 1)^k, D and M the running sums of
    // a_k P (z + 1)^(n - k) and b_k P (z + 1)^(n - k).
    T D[Capacity] = {};
    T M[Capacity] = {};
    T P[Capacity] = {};
    D[0] = analogDenominator[0];
    M[0] = analogNumerator[0];
    P[0] = static_cast<T>(1);

    for (int k = 1; k <= n; ++k)
    {
        const T a = analogDenominator[k];
        const T b = analogNumerator[k];

        P[k] = P[k - 1] * K;
        D[k] = a * P[k] + D[k - 1];
        M[k] = b * P[k] + M[k - 1];

        for (int j = k - 1; j >= 1; --j)
        {
            P[j] = (P[j - 1] - P[j]) * K;
            D[j] = (D[j - 1] + D[j]) + a * P[j];
            M[j] = (M[j - 1] + M[j]) + b * P[j];
        }

        P[0] = P[0] * (-K);
        D[0] = a * P[0] + D[0];
        M[0] = b * P[0] + M[0];
    }

    // Powers of z^-1: entry i becomes the coefficient of z^-i.
    for (int i = 0, j = n; i < j; ++i, --j)
    {
        const T d = D[i];
        D[i] = D[j];
        D[j] = d;
        const T m = M[i];
        M[i] = M[j];
        M[j] = m;
    }

    const T g = static_cast<T>(1) / D[0];
    for (int i = 0; i <= n; ++i)
        M[i] *= g;
    for (int i = 0; i <= n; ++i)
        D[i] *= g;

    for (int i = 0; i <= order; ++i)
    {
        digitalDenominator[i] = D[i];
        digitalNumerator[i] = M[i];
    }
}

// The member for a filter of compile-time order Order (bit-identical to the numbered members).
template <typename T, int Order>
void bilinearTransformOfOrder(float sampleRate, const T* analogDenominator, const T* analogNumerator,
                              T* digitalDenominator, T* digitalNumerator)
{
    bilinearTransformWithCapacity<T, Order + 1>(sampleRate, analogDenominator, analogNumerator, digitalDenominator,
                                                digitalNumerator, Order);
}

template <typename T>
inline void bilinearTransform1(float sampleRate, const T* analogDenominator, const T* analogNumerator,
                               T* digitalDenominator, T* digitalNumerator, int order)
{
    bilinearTransformWithCapacity<T, 2>(sampleRate, analogDenominator, analogNumerator, digitalDenominator,
                                        digitalNumerator, order);
}

template <typename T>
inline void bilinearTransform2(float sampleRate, const T* analogDenominator, const T* analogNumerator,
                               T* digitalDenominator, T* digitalNumerator, int order)
{
    bilinearTransformWithCapacity<T, 3>(sampleRate, analogDenominator, analogNumerator, digitalDenominator,
                                        digitalNumerator, order);
}

template <typename T>
inline void bilinearTransform3(float sampleRate, const T* analogDenominator, const T* analogNumerator,
                               T* digitalDenominator, T* digitalNumerator, int order)
{
    bilinearTransformWithCapacity<T, 4>(sampleRate, analogDenominator, analogNumerator, digitalDenominator,
                                        digitalNumerator, order);
}

template <typename T>
inline void bilinearTransform4(float sampleRate, const T* analogDenominator, const T* analogNumerator,
                               T* digitalDenominator, T* digitalNumerator, int order)
{
    bilinearTransformWithCapacity<T, 5>(sampleRate, analogDenominator, analogNumerator, digitalDenominator,
                                        digitalNumerator, order);
}

template <typename T>
inline void bilinearTransform5(float sampleRate, const T* analogDenominator, const T* analogNumerator,
                               T* digitalDenominator, T* digitalNumerator, int order)
{
    bilinearTransformWithCapacity<T, 6>(sampleRate, analogDenominator, analogNumerator, digitalDenominator,
                                        digitalNumerator, order);
}

template <typename T>
inline void bilinearTransform6(float sampleRate, const T* analogDenominator, const T* analogNumerator,
                               T* digitalDenominator, T* digitalNumerator, int order)
{
    bilinearTransformWithCapacity<T, 7>(sampleRate, analogDenominator, analogNumerator, digitalDenominator,
                                        digitalNumerator, order);
}

// Any order from 0 to 16.
template <typename T>
inline void bilinearTransformN(float sampleRate, const T* analogDenominator, const T* analogNumerator,
                               T* digitalDenominator, T* digitalNumerator, int order)
{
    bilinearTransformWithCapacity<T, 17>(sampleRate, analogDenominator, analogNumerator, digitalDenominator,
                                         digitalNumerator, order);
}

// Orders 1 to 6 go to their numbered member, every other order to bilinearTransformN.
template <typename T>
inline void bilinearTransform(float sampleRate, const T* analogDenominator, const T* analogNumerator,
                              T* digitalDenominator, T* digitalNumerator, int order)
{
    switch (order)
    {
        case 1:
            bilinearTransform1(sampleRate, analogDenominator, analogNumerator, digitalDenominator, digitalNumerator,
                               order);
            break;
        case 2:
            bilinearTransform2(sampleRate, analogDenominator, analogNumerator, digitalDenominator, digitalNumerator,
                               order);
            break;
        case 3:
            bilinearTransform3(sampleRate, analogDenominator, analogNumerator, digitalDenominator, digitalNumerator,
                               order);
            break;
        case 4:
            bilinearTransform4(sampleRate, analogDenominator, analogNumerator, digitalDenominator, digitalNumerator,
                               order);
            break;
        case 5:
            bilinearTransform5(sampleRate, analogDenominator, analogNumerator, digitalDenominator, digitalNumerator,
                               order);
            break;
        case 6:
            bilinearTransform6(sampleRate, analogDenominator, analogNumerator, digitalDenominator, digitalNumerator,
                               order);
            break;
        default:
            bilinearTransformN(sampleRate, analogDenominator, analogNumerator, digitalDenominator, digitalNumerator,
                               order);
            break;
    }
}

} // namespace Vantor
