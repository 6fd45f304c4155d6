#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

// The framework's software renderer, painting into an image as any paint does, that notes every
// text it draws: the characters, the colour, the font, and for every pixel under the glyphs how
// much of it the glyph covers and what the pixel held before the text and right after it. Once
// the paint is over, finish() compares those pixels with the final image, which shows whether a
// later layer painted over the text.
namespace xelo::test
{
// WCAG 2 relative luminance of an opaque colour.
inline double luminance (juce::Colour c)
{
    const auto linear = [] (juce::uint8 v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

inline double contrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

struct InkPixel
{
    int x = 0, y = 0;
    int coverage = 0; // 0 to 255, the most any glyph of the text covers it
    juce::Colour before, after, last;
};

struct DrawnText
{
    juce::String text;
    juce::Colour colour; // as set, with its alpha
    bool solid = true;   // drawn in that colour, not in a gradient or an image
    float height = 0.0f; // the font's height in pixels
    float emSize = 0.0f; // the size of its em in pixels
    bool bold = false;
    bool inLayer = false; // drawn into a transparency layer: its pixels are not the image's
    std::vector<InkPixel> ink;

    juce::Rectangle<int> bounds() const
    {
        juce::Rectangle<int> r;
        for (const auto& p : ink)
            r = r.isEmpty() ? juce::Rectangle<int> (p.x, p.y, 1, 1) : r.getUnion ({ p.x, p.y, 1, 1 });
        return r;
    }

    // The text as a pixel that it covers whole would show it: its colour over what was there,
    // or, for a gradient or an image, what it left there scaled up to whole coverage.
    juce::Colour fullInk (const InkPixel& p) const
    {
        if (solid)
            return p.before.overlaidWith (colour);
        const auto scaled = [&p] (juce::uint8 was, juce::uint8 now) {
            return (juce::uint8) juce::jlimit (0, 255, was + (now - was) * 255 / std::max (p.coverage, 1));
        };
        return juce::Colour (scaled (p.before.getRed(), p.after.getRed()), scaled (p.before.getGreen(), p.after.getGreen()),
                             scaled (p.before.getBlue(), p.after.getBlue()));
    }

    // What a reader needs: 4.5:1, or 3:1 for bold text of 14 pt (18.67 px to the em) or more.
    double requiredContrast() const { return bold && emSize >= 14.0f * 4.0f / 3.0f ? 3.0 : 4.5; }
};

class TextRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    // Pixels a glyph covers by at least this much count as being under it.
    static constexpr int inkCoverage = 64;

    explicit TextRecorder (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target), image (target) {}

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        auto& state = *stack;
        const auto& font = state.font;
        auto edges = glyphEdges (glyphNumber, t);
        const auto whole = state.transform.getTransformWith (
            juce::AffineTransform::scale (font.getHeight() * font.getHorizontalScale(), font.getHeight()).followedBy (t));
        juce::Path outline;
        font.getTypefacePtr()->getOutlineForGlyph (glyphNumber, outline);
        const auto box = outline.getBoundsTransformed (whole);
        const auto device = state.transform.getTransform();
        const float size = font.getHeight() * std::sqrt (std::abs (device.mat00 * device.mat11 - device.mat01 * device.mat10));

        // The framework draws no glyph for a space: a gap stands for one, a wide gap ends the text.
        const float gap = box.isEmpty() ? 0.0f : box.getX() - runRight;
        if (! continuesRun (font, t) || (running && gap > 1.5f * size))
        {
            endRun();
            running = true;
            current = {};
            current.colour = state.fillType.colour;
            current.solid = state.fillType.isColour();
            current.height = font.getHeight();
            // An em dash is one em wide; the framework's "points" measure only the ascent.
            current.emSize = font.withHorizontalScale (1.0f).getStringWidthFloat (juce::String::charToString (0x2014));
            current.bold = font.isBold();
            current.inLayer = layers > 0;
            runTypeface = font.getTypefacePtr().get();
            runHeight = font.getHeight();
            runFill = state.fillType.colour.getARGB();
            runBaseline = t.getTranslationY();
            runRight = box.getX();
        }
        else if (gap > 0.2f * size)
            current.text << " ";
        runLastX = t.getTranslationX();
        if (! box.isEmpty())
            runRight = box.getRight();
        current.text << characterOf (font, glyphNumber);

        if (state.clip != nullptr && ! current.inLayer && edges != nullptr)
            noteCoverage (*edges);

        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

    // Anything else drawn ends the text before it.
    void fillRect (const juce::Rectangle<int>& r, bool replace) override { endRun(); LowLevelGraphicsSoftwareRenderer::fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override { endRun(); LowLevelGraphicsSoftwareRenderer::fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& r) override { endRun(); LowLevelGraphicsSoftwareRenderer::fillRectList (r); }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override { endRun(); LowLevelGraphicsSoftwareRenderer::fillPath (p, t); }
    void drawImage (const juce::Image& i, const juce::AffineTransform& t) override { endRun(); LowLevelGraphicsSoftwareRenderer::drawImage (i, t); }
    void drawLine (const juce::Line<float>& l) override { endRun(); LowLevelGraphicsSoftwareRenderer::drawLine (l); }
    void beginTransparencyLayer (float opacity) override
    {
        endRun();
        ++layers;
        LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
    }
    void endTransparencyLayer() override
    {
        endRun();
        --layers;
        LowLevelGraphicsSoftwareRenderer::endTransparencyLayer();
    }

    // Call once the paint is over: every text with the final pixels under it.
    std::vector<DrawnText> finish()
    {
        endRun();
        for (auto& text : texts)
            for (auto& p : text.ink)
                p.last = image.getPixelAt (p.x, p.y);
        return std::move (texts);
    }

private:
    using Region = juce::RenderingHelpers::ClipRegions<juce::RenderingHelpers::SoftwareRendererSavedState>;

    bool continuesRun (const juce::Font& font, const juce::AffineTransform& t) const
    {
        return running && font.getTypefacePtr().get() == runTypeface && font.getHeight() == runHeight
               && stack->fillType.colour.getARGB() == runFill && t.getTranslationY() == runBaseline
               && t.getTranslationX() >= runLastX && (layers > 0) == current.inLayer;
    }

    // Where the renderer puts the glyph, as it does: a cached outline moved to the glyph's place,
    // or the outline through the whole transform.
    std::unique_ptr<juce::EdgeTable> glyphEdges (int glyphNumber, const juce::AffineTransform& t) const
    {
        const auto& state = *stack;
        const auto& transform = state.transform;
        auto font = state.font;
        auto typeface = font.getTypefacePtr();

        if (t.isOnlyTranslation() && ! transform.isRotated)
        {
            juce::Point<float> pos (t.getTranslationX(), t.getTranslationY());
            if (transform.isOnlyTranslated)
                pos += transform.offset.toFloat();
            else
            {
                pos = transform.transformed (pos);
                font.setHeight (font.getHeight() * transform.complexTransform.mat11);
                const auto xScale = transform.complexTransform.mat00 / transform.complexTransform.mat11;
                if (std::abs (xScale - 1.0f) > 0.01f)
                    font.setHorizontalScale (xScale);
            }
            const auto h = font.getHeight();
            std::unique_ptr<juce::EdgeTable> edges (
                font.getTypefacePtr()->getEdgeTableForGlyph (glyphNumber, juce::AffineTransform::scale (h * font.getHorizontalScale(), h), h));
            if (edges != nullptr)
                edges->translate (font.getTypefacePtr()->isHinted() ? std::floor (pos.x + 0.5f) : pos.x, juce::roundToInt (pos.y));
            return edges;
        }

        const auto h = font.getHeight();
        const auto whole = transform.getTransformWith (juce::AffineTransform::scale (h * font.getHorizontalScale(), h).followedBy (t));
        return std::unique_ptr<juce::EdgeTable> (typeface->getEdgeTableForGlyph (glyphNumber, whole, h));
    }

    void noteCoverage (const juce::EdgeTable& edges)
    {
        typename Region::Base::Ptr glyph (new typename Region::EdgeTableRegion (edges));
        glyph = stack->clip->applyClipTo (glyph);
        const auto* clipped = dynamic_cast<typename Region::EdgeTableRegion*> (glyph.get());
        if (clipped == nullptr)
            return;

        struct Collect
        {
            TextRecorder& owner;
            int y = 0;
            void setEdgeTableYPos (int newY) { y = newY; }
            void handleEdgeTablePixel (int x, int alpha) { owner.cover (x, y, alpha); }
            void handleEdgeTablePixelFull (int x) { owner.cover (x, y, 255); }
            void handleEdgeTableLine (int x, int width, int alpha)
            {
                for (int i = 0; i < width; ++i)
                    owner.cover (x + i, y, alpha);
            }
            void handleEdgeTableLineFull (int x, int width) { handleEdgeTableLine (x, width, 255); }
        } collect { *this };
        clipped->edgeTable.iterate (collect);
    }

    void cover (int x, int y, int alpha)
    {
        if (alpha < inkCoverage || ! image.getBounds().contains (x, y))
            return;
        auto [found, added] = pixels.try_emplace ({ y, x });
        if (added)
        {
            found->second.x = x;
            found->second.y = y;
            found->second.before = image.getPixelAt (x, y);
        }
        found->second.coverage = std::max (found->second.coverage, alpha);
    }

    void endRun()
    {
        if (! running)
            return;
        running = false;
        for (auto& [at, p] : pixels)
        {
            p.after = image.getPixelAt (p.x, p.y);
            current.ink.push_back (p);
        }
        pixels.clear();
        if (current.text.trim().isNotEmpty())
            texts.push_back (std::move (current));
    }

    // The character a glyph stands for, from the typeface's own mapping of the characters a
    // caption may hold.
    juce::String characterOf (const juce::Font& font, int glyphNumber)
    {
        auto* typeface = font.getTypefacePtr().get();
        auto& map = characters[typeface];
        if (map.empty())
        {
            juce::String all;
            for (juce::juce_wchar c = 32; c < 127; ++c)
                all << juce::String::charToString (c);
            all << juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6\xc2\xb0\xc2\xb1\xe2\x80\x93\xe2\x80\x94\xc2\xb7\xc3\x97"));
            for (auto p = all.getCharPointer(); ! p.isEmpty(); ++p)
            {
                juce::Array<int> glyphs;
                juce::Array<float> offsets;
                typeface->getGlyphPositions (juce::String::charToString (*p), glyphs, offsets);
                if (glyphs.size() == 1)
                    map.emplace (glyphs[0], juce::String::charToString (*p));
            }
        }
        const auto found = map.find (glyphNumber);
        return found != map.end() ? found->second : juce::String ("?");
    }

    juce::Image image;
    int layers = 0;
    bool running = false;
    DrawnText current;
    const void* runTypeface = nullptr;
    float runHeight = 0.0f, runBaseline = 0.0f, runLastX = 0.0f;
    float runRight = 0.0f; // where the last glyph's outline ends, in pixels
    juce::uint32 runFill = 0;
    std::map<std::pair<int, int>, InkPixel> pixels;
    std::vector<DrawnText> texts;
    std::map<const void*, std::map<int, juce::String>> characters;
};
} // namespace xelo::test
