#pragma once

namespace xelo
{
// The filter kinds of an equaliser band; the numbers are the band type choice's indexes.
enum class EqType : int
{
    bell = 0,
    lowShelf = 1,
    highShelf = 2,
    lowCut = 3,
    highCut = 4,
    notch = 5
};
}
