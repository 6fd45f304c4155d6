#include "pages/GainReductionHistory.h"

namespace xelo
{
GainReductionHistory::GainReductionHistory()
{
    levels.fill (-100.0f);
    reductions.fill (0.0f);
}

void GainReductionHistory::push (float levelDb, float reductionDb, float newCeilingDb)
{
    ceilingDb = newCeilingDb;
    levels[(size_t) writeIndex] = levelDb;
    reductions[(size_t) writeIndex] = reductionDb;
    writeIndex = (writeIndex + 1) % length;
    repaint();
}
} // namespace xelo
