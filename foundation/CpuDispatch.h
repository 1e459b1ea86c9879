#pragma once

// Marks a hot function to be built twice, for AVX2 and for the baseline instruction set, with the loader picking the
// one the processor runs. The AVX2 build's three-operand instructions spare most register copies; the arithmetic is
// the same operation for operation (contraction stays off), so both give the same result. Sanitizer builds keep the
// baseline build alone: the loader runs the picking function before a sanitizer's runtime is up. Clang, which only
// the cast check runs, refuses the attribute on a definition declared before without it, so it sees the baseline.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__) &&                             \
    !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VANTOR_ALSO_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define VANTOR_ALSO_FOR_AVX2
#endif
