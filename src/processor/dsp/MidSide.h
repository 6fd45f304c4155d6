#pragma once

namespace xelo
{
// In place: the left array becomes the mid, the right array the side.
inline void encodeMidSide (float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float l = left[i], r = right[i];
        left[i] = (l + r) * 0.5f;
        right[i] = (l - r) * 0.5f;
    }
}

inline void decodeMidSide (float* mid, float* side, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float m = mid[i], s = side[i];
        mid[i] = m + s;
        side[i] = m - s;
    }
}
}
