#pragma once

#include <cstring>

namespace xelo
{
// Four floats side by side (the GCC/Clang vector extension), for loops that run four samples at a
// time; loads and stores take any address.
using FloatQuad = float __attribute__ ((vector_size (16)));
using IntQuad = int __attribute__ ((vector_size (16)));

// Eight floats side by side, for the heaviest loops where the processor runs them natively (see
// wideLanes). Only ever handled inside functions, never passed by value.
using FloatOct = float __attribute__ ((vector_size (32)));

inline FloatQuad loadQuad (const float* p) noexcept
{
    FloatQuad v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

inline void storeQuad (float* p, FloatQuad v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

inline FloatQuad splatQuad (float x) noexcept
{
    return FloatQuad { x, x, x, x };
}

// |v| as std::abs gives it: the sign bit cleared.
inline FloatQuad absQuad (FloatQuad v) noexcept
{
    return (FloatQuad) ((IntQuad) v & 0x7fffffff);
}

// `candidate` where it is greater, else `current`: a candidate that is not a number never wins.
inline FloatQuad maxQuad (FloatQuad candidate, FloatQuad current) noexcept
{
    return candidate > current ? candidate : current;
}

// Loads and stores for vectors of any width, through references so that the wide ones never
// cross a call.
template <typename Lanes>
inline void loadLanes (Lanes& v, const float* p) noexcept
{
    std::memcpy (&v, p, sizeof v);
}

template <typename Lanes>
inline void storeLanes (float* p, const Lanes& v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

// Whether the loops written for eight lanes run natively here (AVX2 on x86); the four-lane ones
// compute exactly the same.
extern const bool wideLanes;
}
