#pragma once

#include "params/ParameterIds.h"

#include <array>
#include <cstdint>

namespace xelo
{
// The ten movable modules, slot 0 first, packed four bits a slot into one word
// so that a reader on any thread always sees one whole order.
using ModuleOrder = std::array<int, 10>;

inline bool isValidModuleOrder (const ModuleOrder& order) noexcept
{
    bool seen[module::count] {};
    for (const int id : order)
    {
        const auto v = (unsigned int) id;
        if (v >= (unsigned int) module::count || v == module::clipper || v == module::maximizer || seen[v])
            return false;
        seen[v] = true;
    }
    return true;
}

inline std::uint64_t packModuleOrder (const ModuleOrder& order) noexcept
{
    std::uint64_t word = 0;
    for (int k = 0; k < 10; ++k)
        word |= (std::uint64_t) (order[(size_t) k] & 0xf) << (4 * k);
    return word;
}

inline ModuleOrder unpackModuleOrder (std::uint64_t word) noexcept
{
    ModuleOrder order {};
    for (int k = 0; k < 10; ++k)
        order[(size_t) k] = (int) ((word >> (4 * k)) & 0xf);
    return order;
}
}
