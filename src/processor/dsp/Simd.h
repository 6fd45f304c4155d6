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

// The number of lanes of a vector type.
template <typename Vector>
constexpr int lanesOf = (int) (sizeof (Vector) / sizeof (Vector {}[0]));

// Loads and stores take any address; a load gives eight floats unless asked for another vector.
template <typename Vector = Float8>
inline Vector load (const float* source) noexcept
{
    Vector v;
    std::memcpy (&v, source, sizeof (v));
    return v;
}

template <typename Vector>
inline void store (float* destination, Vector v) noexcept
{
    std::memcpy (destination, &v, sizeof (v));
}

// The lane masks of a float vector: what comparing two of them gives.
template <typename Vector>
using MaskOf = decltype (Vector {} < Vector {});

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

template <typename Vector = Float8>
inline Vector broadcast (float x) noexcept
{
    return Vector {} + x;
}

inline float abs (float x) noexcept
{
    return __builtin_fabsf (x);
}

// The sign bit cleared, as std::abs does it (a NaN stays a NaN).
template <typename Vector>
inline Vector abs (Vector x) noexcept
{
    static_assert (sizeof (x[0]) == sizeof (float) && sizeof (MaskOf<Vector>) == sizeof (Vector), "a vector of floats");
    MaskOf<Vector> bits;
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

// Lane by lane, the candidate where it is greater, else the current value: a candidate that is not
// a number never wins.
template <typename Vector>
inline Vector max (Vector candidate, Vector current) noexcept
{
    return candidate > current ? candidate : current;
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

// Names the vector type of a kernel written for any width.
template <typename Vector>
struct Width
{
    using Lanes = Vector;
};

// A kernel written for any width takes a Width before its arguments: the AVX2 entry runs it on
// eight floats, the portable one on four, as one register (GCC runs eight there as two halves
// through the stack, at twice the instructions). The lanes compute the same either way.
template <typename Kernel, typename... Args>
inline void runNativeWidth (Kernel& kernel, Args... args)
{
#if defined(__x86_64__) || defined(__i386__)
    if (wideKernels())
    {
        runWide (kernel, Width<Float8> {}, args...);
        return;
    }
#endif
    runPortable (kernel, Width<Float4> {}, args...);
}
}
