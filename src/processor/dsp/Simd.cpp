/*
 * Chooses between AVX2 and portable kernels from one start-up processor check and an override, and
 * separately keeps the switch for exact computation.
 */
#include "processor/dsp/FastMath.h"
#include "processor/dsp/Simd.h"

#include <atomic>

namespace xelo
{
namespace
{
bool machineHasAvx2() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

// Decided before main runs, so the audio thread never meets a first-use guard.
const bool avx2 = machineHasAvx2();
std::atomic<bool> portableForced { false };
std::atomic<bool> libraryFunctions { false };
}

namespace simd
{
bool wideKernels() noexcept
{
    // The override can only turn AVX2 off; a processor without it stays portable either way.
    return avx2 && ! portableForced.load (std::memory_order_relaxed);
}

void forcePortableKernels (bool forced) noexcept
{
    portableForced.store (forced);
}
}

void useExactComputation (bool use) noexcept
{
    libraryFunctions.store (use);
}

bool usingExactComputation() noexcept
{
    // Relaxed is enough, as the flag publishes no other data.
    return libraryFunctions.load (std::memory_order_relaxed);
}
}
