#pragma once

#include "editor/ChoiceBox.h"
#include "processor/DisplayFeed.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace xelo
{
class XeloMasterProcessor;

// The frame of every page: a header with the module's description and, for modules that can
// work on mid or side, a "WORKS ON" choice; a bottom strip of at most 200 px drawn as a recessed
// pocket; and between them the body, which the page lays out itself.
class ModulePanel : public juce::Component
{
public:
    static constexpr int headerHeight = 32;
    static constexpr int stripHeight = 200;
    static constexpr int stripGap = 8;
    static constexpr int channelBoxWidth = 120;

    // An empty channel identifier gives no channel choice.
    ModulePanel (XeloMasterProcessor& processor, juce::Colour colour, const juce::String& description,
                 const juce::String& channelParameterId);
    ~ModulePanel() override;

    // Polls the feed and the parameters and repaints what changed; the editor calls it for the
    // visible page only, once per tick.
    virtual void refresh() = 0;

    // Places the page's children in its body and its bottom strip.
    virtual void layout (juce::Rectangle<int> body, juce::Rectangle<int> strip) = 0;

    // Draws the content of the bottom strip, over its pocket.
    virtual void paintStrip (juce::Graphics& g, juce::Rectangle<int> strip);

    void paint (juce::Graphics& g) final;
    void resized() final;

    // The bottom min(height, 200) px, reserved whether or not the strip is shown.
    juce::Rectangle<int> stripBounds() const;

    XeloMasterProcessor& processor; // for the pages that call its operations
    juce::AudioProcessorValueTreeState& parameters;
    DisplayFeed& feed; // what the page shows of the audio thread's work
    juce::Colour colour; // the pages draw with it; the frame does not
    juce::String description;
    std::unique_ptr<ChoiceBox> channelBox;
    bool showStrip = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulePanel)
};
} // namespace xelo
