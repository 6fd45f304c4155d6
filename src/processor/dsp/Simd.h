#pragma once

#include <cstdint>
#include <cstring>

namespace xelo::simd
{
// The vector types of the DSP code: the compiler's generic vectors, whose operators work lane by
// lane with exactly the sums of the scalar code. A kernel compiled for AVX2 runs an eight-float
// or four-double vector as one register; the portable build runs it as two halves.
using Float2 = float __attribute__ ((vector_size (8)));
using Float4 = float __attribute__ ((vector_size (16)));
using Float8 = float __attribute__ ((vector_size (32)));
using Double2 = double __attribute__ ((vector_size (16)));
using Double4 = double __attribute__ ((vector_size (32)));
using Int8 = std::int32_t __attribute__ ((vector_size (32)));
using Int4 = std::int32_t __attribute__ ((vector_size (16)));    // lane masks of a Float4
using Int64x4 = std::int64_t __attribute__ ((vector_size (32))); // lane masks of a Double4

constexpr int floatLanes = 8;

inline Float8 load (const float* source) noexcept
{
    Float8 v;
    std::memcpy (&v, source, sizeof (v));
    return v;
}

inline void store (float* destination, Float8 v) noexcept
{
    std::memcpy (destination, &v, sizeof (v));
}

// Widened lane by lane: GCC turns a whole-vector conversion of four into five instructions
// where this takes one.
inline Double2 toDoubles (Float2 x) noexcept
{
    return Double2 { (double) x[0], (double) x[1] };
}

inline Double4 toDoubles (Float4 x) noexcept
{
    return Double4 { (double) x[0], (double) x[1], (double) x[2], (double) x[3] };
}

inline Float8 broadcast (float x) noexcept
{
    return Float8 {} + x;
}

// Lane by lane: where the mask is set (all bits), a; elsewhere b.
template <typename Vector, typename Mask>
inline Vector select (Mask mask, Vector a, Vector b) noexcept
{
    return mask ? a : b;
}

inline float abs (float x) noexcept
{
    return __builtin_fabsf (x);
}

inline Float8 abs (Float8 x) noexcept
{
    Int8 bits;
    std::memcpy (&bits, &x, sizeof (x));
    bits &= 0x7fffffff;
    std::memcpy (&x, &bits, sizeof (x));
    return x;
}

// The magnitude of the first with the sign of the second, lane by lane.
inline Float8 copySign (Float8 magnitude, Float8 sign) noexcept
{
    Int8 m, s;
    std::memcpy (&m, &magnitude, sizeof (m));
    std::memcpy (&s, &sign, sizeof (s));
    m = (m & 0x7fffffff) | (s & (std::int32_t) 0x80000000);
    std::memcpy (&magnitude, &m, sizeof (m));
    return magnitude;
}

// The largest lane; a NaN lane never wins.
inline float largestLane (Float8 x, float start) noexcept
{
    for (int i = 0; i < floatLanes; ++i)
        start = x[i] > start ? x[i] : start;
    return start;
}

// Whether the AVX2 kernels run: decided once at start-up from what the processor supports.
bool wideKernels() noexcept;

// Tests only: true runs the portable kernels on a machine that has AVX2, so the two can be
// compared; false goes back to the choice made at start-up.
void forcePortableKernels (bool) noexcept;

// A kernel is a callable taking its arguments; the two entries compile it for the portable
// instruction set and for AVX2 (without fused multiply-add, so every sum stays the portable
// one). Everything the kernel calls is inlined into the entry, and so compiled for it.
template <typename Kernel, typename... Args>
[[gnu::flatten]] inline void runPortable (Kernel& kernel, Args... args)
{
    kernel (args...);
}

#if defined(__x86_64__) || defined(__i386__)
template <typename Kernel, typename... Args>
[[gnu::target ("avx2"), gnu::flatten]] inline void runWide (Kernel& kernel, Args... args)
{
    kernel (args...);
}
#endif

template <typename Kernel, typename... Args>
inline void run (Kernel& kernel, Args... args)
{
#if defined(__x86_64__) || defined(__i386__)
    if (wideKernels())
    {
        runWide (kernel, args...);
        return;
    }
#endif
    runPortable (kernel, args...);
}
}
