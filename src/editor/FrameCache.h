#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace xelo
{
// The owner's window as last drawn, kept as the owner's component image. Every repaint of the
// owner or of anything inside it passes through invalidate(), so a paint redraws into the image
// only what was invalidated since and copies the rest: the meters and displays of one tick
// instead of every knob, key and caption. The owner must be opaque.
//
// A parent's paint goes through the image; owner.paintEntireComponent() still draws everything
// afresh.
class FrameCache : public juce::CachedComponentImage
{
public:
    explicit FrameCache (juce::Component& owner);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

    // For a component that repaints on every tick over a part that seldom changes (a pocket,
    // a grid): call first in its paint, with draw painting that part. While a frame is being
    // cached, the pixels draw leaves are kept with the pixels that were under them, and copied
    // back instead of drawing again for as long as those pixels, the component's place and the
    // key (whatever else draw depends on) stay the same. Anywhere else it just draws.
    static void paintUnderlay (juce::Component& component, juce::int64 key, const std::function<void()>& draw);

    // A key from two values, bit for bit.
    static juce::int64 keyOf (float a, float b);

private:
    struct Placement
    {
        const juce::Component* component;
        juce::Rectangle<int> bounds; // in the owner's space
        bool enabled;

        bool operator== (const Placement& other) const
        {
            return component == other.component && bounds == other.bounds && enabled == other.enabled;
        }
    };

    struct Underlay
    {
        juce::Component::SafePointer<juce::Component> component;
        juce::Rectangle<int> area; // in the image
        juce::int64 key = 0;
        std::vector<juce::uint8> under, drawn;
    };

    void keepUnderlay (juce::Component& component, juce::int64 key, const std::function<void()>& draw);
    void forgetHiddenUnderlays();
    bool layoutChanged();
    void collectPlacements (const juce::Component& parent, juce::Point<int> offset);
    void render (juce::Rectangle<int> area);

    juce::Component& owner;
    juce::Image image;
    float scale = 0.0f;
    juce::RectangleList<int> invalid; // in the owner's space
    std::vector<Placement> placements, previousPlacements;
    std::vector<juce::uint8> edgeColumns;
    std::vector<Underlay> underlays;
    juce::Rectangle<int> pixelsRendered; // in the image, while rendering
    static inline FrameCache* renderingCache = nullptr; // message thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameCache)
};
} // namespace xelo
