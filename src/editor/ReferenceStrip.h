#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace xelo
{
class XeloMasterProcessor;

// The loaded reference track as an overview of bars, the played part lit; a click or a drag
// moves the playback there. The editor repaints it every tick so that it follows playback.
class ReferenceStrip : public juce::Component
{
public:
    explicit ReferenceStrip (XeloMasterProcessor& processor);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    XeloMasterProcessor& processor;

private:
    void seekTo (float x);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReferenceStrip)
};
} // namespace xelo
