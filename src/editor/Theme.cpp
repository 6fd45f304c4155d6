/*
 * Takes the theme's font from the shared kit, height and weight unchanged.
 */
#include "editor/Theme.h"

#include "kit/HardwareKit.h"

namespace xelo
{
juce::Font theme::font (float height, bool bold)
{
    return qv::ui::font (height, bold);
}
} // namespace xelo
