#pragma once

#include <algorithm>
#include <cmath>

namespace xelo
{
// Gain targets of two partly linked channels (0 < link < 1): where either is below unity, each
// becomes the smaller to the power `link` times its own to the power 1 - link.
inline void linkTargets (float* left, float* right, int n, float link) noexcept
{
    for (int t = 0; t < n; ++t)
    {
        const float gmin = std::min (left[t], right[t]);
        if (gmin < 1.0f)
        {
            const float shared = std::pow (gmin, link);
            left[t] = shared * std::pow (left[t], 1.0f - link);
            right[t] = shared * std::pow (right[t], 1.0f - link);
        }
    }
}
}
