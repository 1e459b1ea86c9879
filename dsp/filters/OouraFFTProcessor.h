#pragma once

#include <cstddef>
#include <vector>

namespace Vantor
{

// Real DFT of one power-of-two size, in place, in the classic packed layout:
// a[0] = R[0], a[1] = R[n/2], a[2k] = R[k], a[2k+1] = I[k] for 0 < k < n/2, with
// R[k] = sum x[j] cos(2 pi j k / n) and I[k] = sum x[j] sin(2 pi j k / n).
// The inverse expects that layout and returns n/2 times the signal.
// Runs as a complex FFT of n/2 points followed (or preceded) by the split into even and
// odd halves; the tables are built by setSize, the transforms never allocate.
class OouraRealDFT
{
public:
    OouraRealDFT() = default;
    explicit OouraRealDFT(std::size_t size) { setSize(size); }

    // Builds the tables for size n (a power of two); nothing happens when n is unchanged.
    void setSize(std::size_t n);
    std::size_t getSize() const noexcept { return size; }

    void forward(double* data) const noexcept;
    void inverse(double* data) const noexcept;

    // The transforms in pieces, for work spread over several calls. forward is reorder over
    // [0, n/2), then the butterflies of each stage in turn over [0, n/4), then forwardSplit over
    // [0, n/4 + 1); inverse is inverseSplit, reorder, then the stages with conjugate twiddles.
    // The pieces of one step may come in any order and any number.
    int getStageCount() const noexcept { return stageCount; }
    void reorder(double* data, std::size_t first, std::size_t last) const noexcept;
    void butterflies(double* data, int stage, bool inverse, std::size_t first, std::size_t last) const noexcept;
    void forwardSplit(double* data, std::size_t first, std::size_t last) const noexcept;
    void inverseSplit(double* data, std::size_t first, std::size_t last) const noexcept;

private:
    template <bool Inverse>
    void stageButterflies(double* data, int stage, std::size_t first, std::size_t last) const noexcept;

    std::size_t size = 0;
    int stageCount = 0;
    std::vector<double> twiddles;     // e^(-2 pi i k / (n/2)) for k < n/4, as (re, im) pairs
    std::vector<double> splitFactors; // e^(-2 pi i k / n) for k <= n/4, as (re, im) pairs
};

// Forward and inverse real FFTs with float or double samples in three spectrum layouts.
class BaseFFTProcessor
{
public:
    virtual ~BaseFFTProcessor() = default;

    virtual void setSize(std::size_t n) = 0;
    virtual void performRealForwardSplit(const double* input, double* real, double* imag) = 0;
    virtual void performRealForward(const double* input, double* packed) = 0;
    virtual void performRealForwardInPlace(double* data) = 0;
    virtual void performRealForwardSplit(const float* input, float* real, float* imag) = 0;
    virtual void performRealForward(const float* input, float* packed) = 0;
    virtual void performRealForwardInPlace(float* data) = 0;
    virtual void performRealInverseSplit(double* output, const double* real, const double* imag) = 0;
    virtual void performRealInverseSplit(float* output, const float* real, const float* imag) = 0;
};

// Real FFT of one power-of-two size n with double arithmetic.
//
// Packed layout (n + 2 values): [2k] = R[k], [2k+1] = +I[k] for k = 0..n/2 ([1] = [n+1] = 0).
// Split layout (n/2 + 1 values each): real[k] = R[k], imag[k] = -I[k], the usual DFT with e^(-i...).
// The two layouts carry opposite imaginary signs; each inverse expects its own layout.
// Inverses are scaled by 2/n, so they undo their forward transform.
// One instance per thread: every call uses the instance's work buffer.
class OouraFFTProcessor : public BaseFFTProcessor
{
public:
    OouraFFTProcessor() = default;
    explicit OouraFFTProcessor(std::size_t n) { setSize(n); }

    void setSize(std::size_t n) override;
    std::size_t getSize() const noexcept { return dft.getSize(); }

    void performRealForwardSplit(const double* input, double* real, double* imag) override;
    void performRealForward(const double* input, double* packed) override;
    void performRealForwardInPlace(double* data) override;
    void performRealForwardSplit(const float* input, float* real, float* imag) override;
    void performRealForward(const float* input, float* packed) override;
    void performRealForwardInPlace(float* data) override;
    void performRealInverseSplit(double* output, const double* real, const double* imag) override;
    void performRealInverseSplit(float* output, const float* real, const float* imag) override;

    void performRealInverseInPlace(float* data);
    void performRealInverse(float* output, const float* packed);
    void performRealInverseInPlace(double* data);

private:
    // The transforms pass through the work buffer in the DFT's own layout.
    template <typename T>
    void forwardIntoWork(const T* input);
    template <typename T>
    void forwardPacked(const T* input, T* packed);
    template <typename T>
    void forwardSplit(const T* input, T* real, T* imag);
    template <typename T>
    void inversePacked(T* output, const T* packed);
    template <typename T>
    void inverseSplit(T* output, const T* real, const T* imag);
    template <typename T>
    void inverseFromWork(T* output);

    OouraRealDFT dft;
    std::vector<double> work;
    float inverseScale = 0.0f;
};

} // namespace Vantor
