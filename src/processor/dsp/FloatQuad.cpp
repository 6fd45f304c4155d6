/*
 * Sets wideLanes once at start-up: true on x86 with AVX2, false elsewhere.
 */
#include "processor/dsp/FloatQuad.h"

namespace xelo
{
namespace
{
bool detectWideLanes() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}
}

const bool wideLanes = detectWideLanes();
}
