#include "editor/FrameCache.h"

#include <algorithm>
#include <cstring>

namespace xelo
{
FrameCache::FrameCache (juce::Component& c) : owner (c) {}

bool FrameCache::invalidateAll()
{
    invalid.clear();
    invalid.add (owner.getLocalBounds());
    return true;
}

bool FrameCache::invalidate (const juce::Rectangle<int>& area)
{
    invalid.add (area.getIntersection (owner.getLocalBounds()));
    return true;
}

void FrameCache::releaseResources()
{
    image = {};
    underlays.clear();
}

void FrameCache::paint (juce::Graphics& g)
{
    // The copy must land on whole pixels of the display, as drawing afresh would.
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto offset = owner.getTopLevelComponent()->getLocalPoint (&owner, juce::Point<float>()) * s;
    if (owner.isTransformed() || owner.getAlpha() < 1.0f || offset != offset.roundToInt().toFloat())
    {
        owner.paintEntireComponent (g, false);
        return;
    }

    const int w = std::max (1, juce::roundToInt ((float) owner.getWidth() * s));
    const int h = std::max (1, juce::roundToInt ((float) owner.getHeight() * s));
    if (image.isNull() || s != scale || image.getWidth() != w || image.getHeight() != h)
    {
        // Opaque: the owner covers every pixel, so the colours come out as in any target.
        image = juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        scale = s;
        invalidateAll();
    }
    // A child moved or resized repaints only while the window is on screen, and one enabled or
    // disabled need not repaint at all: a look at the whole layout costs little against drawing
    // the window again.
    if (layoutChanged())
        invalidateAll();

    // Taken out first: a paint that asks for a repaint adds to the list, for the next frame.
    juce::RectangleList<int> areas;
    areas.swapWith (invalid);
    areas.consolidate();
    for (const auto& area : areas)
        render (area);
    forgetHiddenUnderlays();

    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}

bool FrameCache::layoutChanged()
{
    placements.clear();
    collectPlacements (owner, {});
    const bool changed = placements != previousPlacements;
    std::swap (placements, previousPlacements);
    return changed;
}

void FrameCache::collectPlacements (const juce::Component& parent, juce::Point<int> offset)
{
    for (const auto* child : parent.getChildren())
    {
        if (! child->isVisible())
            continue;
        const auto bounds = child->getBounds() + offset;
        placements.push_back ({ child, bounds, child->isEnabled() });
        collectPlacements (*child, bounds.getPosition());
    }
}

void FrameCache::render (juce::Rectangle<int> area)
{
    const auto pixels = (area.toFloat() * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    if (pixels.isEmpty())
        return;

    // A fill is rasterised against the bounds of the clip, and the first and last column of
    // those bounds come out a level off from the same pixels inside a wider clip. Drawing one
    // column wider on each side and putting those two columns back keeps every pixel as a
    // paint of the whole window leaves it.
    const int left = std::max (pixels.getX() - 1, 0);
    const int right = std::min (pixels.getRight() + 1, image.getWidth());
    const auto drawn = pixels.withLeft (left).withRight (right);

    const auto copyColumns = [&] (bool save) {
        const juce::Image::BitmapData data (image, save ? juce::Image::BitmapData::readOnly : juce::Image::BitmapData::writeOnly);
        const auto stride = (size_t) data.pixelStride;
        edgeColumns.resize ((size_t) pixels.getHeight() * 2 * stride);
        size_t k = 0;
        for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
            for (const int x : { left, right - 1 })
            {
                if (x >= pixels.getX() && x < pixels.getRight())
                    continue;
                auto* pixel = data.getPixelPointer (x, y);
                if (save)
                    std::memcpy (edgeColumns.data() + k, pixel, stride);
                else
                    std::memcpy (pixel, edgeColumns.data() + k, stride);
                k += stride;
            }
    };
    copyColumns (true);

    {
        juce::Graphics g (image);
        g.reduceClipRegion (drawn);
        g.addTransform (juce::AffineTransform::scale (scale));
        const juce::ScopedValueSetter<FrameCache*> current (renderingCache, this);
        pixelsRendered = pixels;
        owner.paintEntireComponent (g, true);
    }

    copyColumns (false);
}

void FrameCache::paintUnderlay (juce::Component& component, juce::int64 key, const std::function<void()>& draw)
{
    if (renderingCache != nullptr && renderingCache->owner.isParentOf (&component))
        renderingCache->keepUnderlay (component, key, draw);
    else
        draw();
}

juce::int64 FrameCache::keyOf (float a, float b)
{
    juce::uint32 bitsA = 0, bitsB = 0;
    std::memcpy (&bitsA, &a, sizeof (a));
    std::memcpy (&bitsB, &b, sizeof (b));
    return (juce::int64) (((juce::uint64) bitsA << 32) | bitsB);
}

void FrameCache::keepUnderlay (juce::Component& component, juce::int64 key, const std::function<void()>& draw)
{
    // Whole pixels only, and only where this pass draws every pixel: there the component's
    // clip is its own bounds, as in a paint of the whole window.
    const auto scaled = owner.getLocalArea (&component, component.getLocalBounds()).toFloat() * scale;
    const auto area = scaled.toNearestInt();
    if (area.isEmpty() || area.toFloat() != scaled || ! pixelsRendered.contains (area))
    {
        draw();
        return;
    }

    auto found = std::find_if (underlays.begin(), underlays.end(), [&] (const Underlay& u) { return u.component == &component; });
    if (found == underlays.end())
    {
        underlays.push_back ({});
        underlays.back().component = &component;
        found = underlays.end() - 1;
    }
    const auto index = (size_t) (found - underlays.begin());

    const auto rowBytes = (size_t) area.getWidth() * (size_t) juce::Image::BitmapData (image, juce::Image::BitmapData::readOnly).pixelStride;
    const auto size = rowBytes * (size_t) area.getHeight();
    const auto rows = [this, area, rowBytes] (juce::Image::BitmapData::ReadWriteMode mode, const auto& eachRow) {
        const juce::Image::BitmapData data (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), mode);
        for (int y = 0; y < area.getHeight(); ++y)
            if (! eachRow (data.getLinePointer (y), (size_t) y * rowBytes, rowBytes))
                return false;
        return true;
    };

    {
        auto& u = underlays[index];
        if (u.area == area && u.key == key && u.under.size() == size
            && rows (juce::Image::BitmapData::readOnly,
                     [&u] (const juce::uint8* line, size_t at, size_t n) { return std::memcmp (line, u.under.data() + at, n) == 0; }))
        {
            rows (juce::Image::BitmapData::writeOnly, [&u] (juce::uint8* line, size_t at, size_t n) {
                std::memcpy (line, u.drawn.data() + at, n);
                return true;
            });
            return;
        }

        u.area = area;
        u.key = key;
        u.under.resize (size);
        u.drawn.resize (size);
        rows (juce::Image::BitmapData::readOnly, [&u] (const juce::uint8* line, size_t at, size_t n) {
            std::memcpy (u.under.data() + at, line, n);
            return true;
        });
    }

    draw();

    // Drawing may have kept another component's underlay, moving this one.
    auto& u = underlays[index];
    rows (juce::Image::BitmapData::readOnly, [&u] (const juce::uint8* line, size_t at, size_t n) {
        std::memcpy (u.drawn.data() + at, line, n);
        return true;
    });
}

void FrameCache::forgetHiddenUnderlays()
{
    const auto hidden = [this] (const Underlay& u) {
        for (const juce::Component* c = u.component; c != &owner; c = c->getParentComponent())
            if (c == nullptr || ! c->isVisible())
                return true;
        return false;
    };
    underlays.erase (std::remove_if (underlays.begin(), underlays.end(), hidden), underlays.end());
}
} // namespace xelo
