#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace xelo
{
// Stereo ring of the latest frames: the audio thread writes, the window and the assistant copy
// without a lock. The samples are relaxed atomics (plain moves on the machines we build for).
// Before a write moves any sample it announces how far it will reach, and after it publishes
// how far it got; a reader that finds the announcement a whole ring past the oldest frame it
// copied knows that frame may have been overwritten meanwhile, and copies again.
class ScopeBuffer
{
public:
    static constexpr int size = 16384;
    static constexpr int mask = size - 1;
    static constexpr int copyAttempts = 3;

    // Audio thread only.
    void write (const float* l, const float* r, int n) noexcept
    {
        if (n <= 0)
            return;
        const std::int64_t start = written.load (std::memory_order_relaxed);
        announced.store (start + n, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);

        // In straight runs, split where the ring wraps.
        int pos = (int) (start & mask);
        for (int done = 0; done < n;)
        {
            const int count = std::min (n - done, size - pos);
            for (int i = 0; i < count; ++i)
            {
                left[pos + i].store (l[done + i], std::memory_order_relaxed);
                right[pos + i].store (r[done + i], std::memory_order_relaxed);
            }
            done += count;
            pos = (pos + count) & mask;
        }
        written.store (start + n, std::memory_order_release);
    }

    // Copies the latest n frames (at most the ring size), oldest first. False when even the last
    // attempt found frames overwritten while it copied; the copy then holds a few newer ones.
    bool copyLatest (float* destLeft, float* destRight, int n) const noexcept
    {
        n = std::clamp (n, 0, size);
        for (int attempt = 0; attempt < copyAttempts; ++attempt)
        {
            const std::int64_t first = written.load (std::memory_order_acquire) - n;
            for (int k = 0; k < n; ++k)
            {
                const auto slot = (size_t) ((first + k) & mask);
                destLeft[k] = left[slot].load (std::memory_order_relaxed);
                destRight[k] = right[slot].load (std::memory_order_relaxed);
            }
            std::atomic_thread_fence (std::memory_order_acquire);
            if (announced.load (std::memory_order_relaxed) <= first + size)
                return true;
        }
        return false;
    }

    // Slot of the next frame: the newest lies at (writePosition() - 1) & mask.
    int writePosition() const noexcept { return (int) (written.load (std::memory_order_acquire) & mask); }

    float leftAt (int slot) const noexcept { return left[slot & mask].load (std::memory_order_relaxed); }
    float rightAt (int slot) const noexcept { return right[slot & mask].load (std::memory_order_relaxed); }

private:
    std::atomic<float> left[size] {};
    std::atomic<float> right[size] {};
    std::atomic<std::int64_t> announced { 0 }; // frames written once the write under way ends
    std::atomic<std::int64_t> written { 0 };   // frames written since construction
    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free);
};
}
