#pragma once

#include <algorithm>
#include <atomic>

namespace xelo
{
// Stereo ring of the latest frames. The audio thread writes; readers copy without a lock and
// accept a torn or overwritten frame.
struct ScopeBuffer
{
    static constexpr int size = 16384;
    static constexpr int mask = size - 1;

    float left[size] {};
    float right[size] {};
    std::atomic<int> writePos { 0 }; // slot of the next frame

    void write (const float* l, const float* r, int n) noexcept
    {
        int pos = writePos.load (std::memory_order_relaxed);
        // In straight runs, split where the ring wraps.
        for (int done = 0; done < n;)
        {
            const int count = std::min (n - done, size - pos);
            std::copy (l + done, l + done + count, left + pos);
            std::copy (r + done, r + done + count, right + pos);
            done += count;
            pos = (pos + count) & mask;
        }
        writePos.store (pos, std::memory_order_relaxed);
    }

    // Copies the latest n frames (at most the ring size), oldest first.
    void copyLatest (float* destLeft, float* destRight, int n) const noexcept
    {
        n = std::clamp (n, 0, size);
        const int end = writePos.load (std::memory_order_relaxed);
        for (int k = 0; k < n; ++k)
        {
            const int slot = (end - n + k) & mask;
            destLeft[k] = left[slot];
            destRight[k] = right[slot];
        }
    }
};
}
