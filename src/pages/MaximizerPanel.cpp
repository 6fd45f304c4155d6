#include "pages/MaximizerPanel.h"

#include "editor/Theme.h"

namespace xelo
{
MaximizerPanel::MaximizerPanel (XeloMasterProcessor& p)
    : ModulePanel (p, theme::moduleColours[module::maximizer],
                   "The limiter: Threshold makes it louder, Ceiling is the level nothing passes. Character changes how it "
                   "grabs and lets go.",
                   {})
{
    addAndMakeVisible (grHistory);
}

void MaximizerPanel::refresh() {}

void MaximizerPanel::layout (juce::Rectangle<int> body, juce::Rectangle<int>) { grHistory.setBounds (body); }
} // namespace xelo
