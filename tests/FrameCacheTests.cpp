/*
 * Checks that a window painted through xelo::FrameCache matches, byte for byte, the same window
 * painted without it. Each comparison paints twice into equal software images, first through the
 * component's cached image and then directly, and reports the first differing pixel. A small
 * hand-made window isolates single kinds of change, and a fixture then repeats the comparison on
 * the real editor. The editor is driven without a message loop: a test puts it in a state, feeds
 * the display data, calls the timer callback itself and compares. Windows are kept across steps,
 * because the cache is only put to the test when it holds an earlier frame.
 */
#include "FakeAudio.h"
#include "editor/FrameCache.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Pixel for pixel; on a difference, where the first one lies and how many there are.
::testing::AssertionResult sameImages (const juce::Image& actual, const juce::Image& expected)
{
    // This has to come first: the loops below walk both images with the width, height and pixel
    // stride of the actual one, and would read past the end of a smaller expected image.
    if (actual.getBounds() != expected.getBounds() || actual.getFormat() != expected.getFormat())
        return ::testing::AssertionFailure() << "the images differ in size or format";

    const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly);
    // Only the bytes of real pixels count; a line may be padded beyond them, and the padding may
    // differ between equal images.
    const auto rowBytes = (size_t) (actual.getWidth() * a.pixelStride);
    int differing = 0;
    juce::Point<int> first;
    for (int y = 0; y < actual.getHeight(); ++y)
    {
        // Whole rows are compared first, so single pixels are looked at only in rows known to
        // differ.
        if (std::memcmp (a.getLinePointer (y), e.getLinePointer (y), rowBytes) == 0)
            continue;
        for (int x = 0; x < actual.getWidth(); ++x)
            if (std::memcmp (a.getPixelPointer (x, y), e.getPixelPointer (x, y), (size_t) a.pixelStride) != 0 && differing++ == 0)
                first = { x, y };
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at " << first.toString() << ": "
                                         << actual.getPixelAt (first.x, first.y).toDisplayString (true) << " instead of "
                                         << expected.getPixelAt (first.x, first.y).toDisplayString (true);
}

// A whole paint of the window into a new image, as a display at that pixel scale takes it:
// through its component image as its parent paints it, or drawn afresh.
juce::Image paintWhole (juce::Component& window, float scale, juce::Image::PixelFormat format, bool cached)
{
    // Cleared to start with, so a place that neither path draws compares equal. The software type
    // puts both paths through the same renderer on every platform. A 120 by 80 window at 1.5 gives
    // 180 by 120 pixels.
    juce::Image image (format, juce::roundToInt ((float) window.getWidth() * scale), juce::roundToInt ((float) window.getHeight() * scale),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    // The cached path needs a component that has a cached image set, as the pointer is not
    // checked. The other path calls the component's own painting directly and so goes round that
    // image.
    if (cached)
        window.getCachedComponentImage()->paint (g);
    else
        window.paintEntireComponent (g, false);
    return image;
}

// The frame the cache makes against the same frame drawn afresh.
::testing::AssertionResult cachedAsFresh (juce::Component& window, float scale = 1.0f, juce::Image::PixelFormat format = juce::Image::ARGB)
{
    // The cached frame is taken first, so it rests on the repaints asked for up to now and not on
    // anything the fresh paint might set off.
    const auto cached = paintWhole (window, scale, format, true);
    return sameImages (cached, paintWhole (window, scale, format, false));
}

// A small window with what makes caching hard: a translucent shape of its own across its
// children, and a child that keeps a translucent part as an underlay.
class Window : public juce::Component
{
public:
    struct Spot : public juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            // tint is both the key and what sets the alpha, 0.2 for 0 and 0.5 for 3, so the key
            // changes whenever the look of the underlay does. Anything else that varies in the
            // lambda would have to go into the key too.
            xelo::FrameCache::paintUnderlay (*this, tint, [&] {
                g.setColour (juce::Colours::blue.withAlpha (0.2f + 0.1f * (float) tint));
                g.fillEllipse (getLocalBounds().toFloat().reduced (1.3f));
            });
            g.setColour (juce::Colours::white);
            g.fillRect (2.5f, 2.0f, (float) level, 3.0f);
            // Runs after the bar is drawn, so this frame still shows the old level while the
            // repaint asks for the new one. The flag is cleared first, which keeps it to one
            // request.
            if (moveWhilePainting)
            {
                moveWhilePainting = false;
                level = 25;
                repaint();
            }
        }

        int level = 4;
        juce::int64 tint = 0;
        bool moveWhilePainting = false;
    };

    Window()
    {
        // Opaque is a promise that paint covers the whole area; the fillAll with a solid
        // background keeps it.
        setOpaque (true);
        // Repaints reach the cache only from a component that is shown.
        setVisible (true);
        // The component takes ownership of the cache, which in turn refers to this window.
        setCachedComponentImage (new xelo::FrameCache (*this));
        addAndMakeVisible (spot);
        addAndMakeVisible (other);
        // Both children lie wholly inside the translucent shape, which spans about 5 to 115 across
        // and 5 to 75 down, so redrawing either one also involves the window's own drawing behind
        // it.
        spot.setBounds (30, 20, 40, 30);
        other.setBounds (76, 24, 30, 30);
        setSize (120, 80);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (background);
        g.setColour (juce::Colours::red.withAlpha (0.45f));
        g.fillRoundedRectangle (5.3f, 4.6f, 109.4f, 70.7f, 9.0f);
    }

    juce::Colour background { 0xFFD9DCDF };
    Spot spot, other;
};

TEST (FrameCacheTest, EveryKindOfChangeIsDrawnAsAfresh)
{
    for (const float scale : { 1.0f, 1.5f, 2.0f })
    {
        Window window;
        // The steps build on each other within one window per scale, so their order matters: each
        // changes a frame the cache already holds. The partial repaint covers all that changes, as
        // a level of 9 ends the bar at 11.5, inside the 14 by 8 area.
        const std::pair<const char*, std::function<void()>> steps[] {
            { "first frame", [] {} },
            { "nothing changed", [] {} },
            { "a child repainted inside the window's own shape", [&] { window.spot.level = 20; window.spot.repaint(); } },
            { "part of a child repainted", [&] { window.other.level = 9; window.other.repaint (0, 0, 14, 8); } },
            { "the key of an underlay", [&] { window.spot.tint = 3; window.spot.repaint(); } },
            { "the window's own drawing, under an underlay", [&] { window.background = juce::Colour (0xFF30343A); window.repaint(); } },
            { "a child moved", [&] { window.spot.setTopLeftPosition (41, 17); } },
            { "a child hidden", [&] { window.other.setVisible (false); } },
            { "a child shown again", [&] { window.other.setVisible (true); } },
            { "the window resized", [&] { window.setSize (110, 90); } },
        };
        for (const auto& [what, change] : steps)
        {
            change();
            EXPECT_TRUE (cachedAsFresh (window, scale)) << what << " at " << scale << "x";
        }
    }
}

TEST (FrameCacheTest, KeepsWhatNoRepaintAnnounced)
{
    // The contract, seen from the other side: a frame is cached, not drawn afresh.
    Window window;
    paintWhole (window, 1.0f, juce::Image::ARGB, true);
    // Changed without a repaint: the cached frame keeps the bar ending at 6.5 while the fresh one
    // draws it to 32.5, so the two must differ.
    window.spot.level = 30;
    EXPECT_FALSE (cachedAsFresh (window));
    window.spot.repaint();
    EXPECT_TRUE (cachedAsFresh (window));
}

TEST (FrameCacheTest, ARepaintAskedForWhileDrawingIsDrawnOnTheNextFrame)
{
    Window window;
    window.spot.moveWhilePainting = true;
    // Level 4 is drawn here and 25 is asked for during the paint. A cache that marked the area as
    // done after drawing would lose that request and show 4 again below.
    paintWhole (window, 1.0f, juce::Image::ARGB, true);
    EXPECT_TRUE (cachedAsFresh (window));
}

// The product's window: every page with its meters moving, controls in every state, at the
// display scales and into both kinds of target.
class EditorFrameTest : public ::testing::Test
{
protected:
    static constexpr int balancePage = xelo::XeloMasterEditor::balancePage;

    void SetUp() override
    {
        processor.prepareToPlay (44100.0, 512);
        for (int i = 0; i < 30; ++i)
        {
            processor.matchReference[i] = -20.0f - 0.8f * (float) i + 4.0f * std::sin ((float) i * 0.5f);
            processor.matchSource[i] = -30.0f - 0.6f * (float) i;
        }
        // Both flags and both curves are in place before the match curve is worked out from them.
        processor.hasMatchReference = processor.hasMatchSource = true;
        processor.updateMatchCurve();
        editor = std::make_unique<xelo::XeloMasterEditor> (processor);
        // As in its window: repaints reach the cache only from a component that is shown.
        editor->setVisible (true);
    }

    // The editor was built on the processor, so it goes first. The order of the members below
    // gives the same result.
    void TearDown() override { editor.reset(); }

    // Does not set shownPage; a test that uses page() has to do so itself.
    void show (int page)
    {
        if (page == balancePage)
            editor->balanceButton.onClick();
        else
            editor->selectModule (page);
    }

    // What the audio thread leaves between two ticks, then the tick.
    void tick()
    {
        audio.betweenTicks();
        // Called through the Timer base, where the callback is public, so frames advance only when
        // a test says so and not with real time.
        static_cast<juce::Timer&> (*editor).timerCallback();
    }

    ::testing::AssertionResult cachedAsFresh (float scale = 1.0f, juce::Image::PixelFormat format = juce::Image::ARGB)
    {
        // The leading :: is needed, since this member hides the free function of the same name.
        return ::cachedAsFresh (*editor, scale, format);
    }

    // Gathers visible descendants depth first, a parent before its children. A hidden component is
    // skipped with everything inside it, so the result holds only for the page shown at the time
    // of the call.
    template <typename Type>
    std::vector<Type*> shown (juce::Component& root)
    {
        std::vector<Type*> found;
        for (auto* child : root.getChildren())
        {
            if (! child->isVisible())
                continue;
            if (auto* match = dynamic_cast<Type*> (child))
                found.push_back (match);
            const auto inside = shown<Type> (*child);
            found.insert (found.end(), inside.begin(), inside.end());
        }
        return found;
    }

    juce::Component& page() { return *editor->pages[(size_t) shownPage]; }

    xelo::XeloMasterProcessor processor;
    xelo::test::FakeAudio audio { processor.displayFeed };
    std::unique_ptr<xelo::XeloMasterEditor> editor;
    int shownPage = 0;
};

TEST_F (EditorFrameTest, EveryPageWithItsMetersMovingIsDrawnAsAfresh)
{
    for (int p = 0; p <= balancePage; ++p)
    {
        // The editor is kept from page to page, so the first comparison after each switch also
        // checks that nothing of the previous page remains.
        show (p);
        for (int i = 0; i < 4; ++i)
        {
            tick();
            EXPECT_TRUE (cachedAsFresh()) << "page " << p << ", tick " << i;
        }
    }
}

TEST_F (EditorFrameTest, ControlsInEveryStateAreDrawnAsAfresh)
{
    for (const int p : { xelo::module::equalizer, xelo::module::dynamics, xelo::module::maximizer, xelo::module::resonance })
    {
        show (p);
        shownPage = p;
        auto knobs = shown<juce::Slider> (page());
        auto keys = shown<juce::TextButton> (*editor);
        auto powers = shown<juce::ToggleButton> (*editor);
        // These guard the fixed indices used in the steps; two keys at least also make the first
        // and the last different buttons.
        ASSERT_GE (knobs.size(), 3u);
        ASSERT_GE (keys.size(), 2u);
        ASSERT_FALSE (powers.empty());

        // The steps run in order on the same controls. The third knob is turned while the first
        // two are disabled, to 80% of its travel whatever its range, with listeners told before
        // the call returns. The last step resets only the mouse states; the switched power button
        // and the turned knob stay as they are.
        const std::pair<const char*, std::function<void()>> steps[] {
            { "a key under the mouse", [&] { keys[0]->setState (juce::Button::buttonOver); } },
            { "a key pressed", [&] { keys[0]->setState (juce::Button::buttonDown); } },
            { "another key under the mouse", [&] { keys[0]->setState (juce::Button::buttonNormal); keys.back()->setState (juce::Button::buttonOver); } },
            { "a power button under the mouse", [&] { powers[0]->setState (juce::Button::buttonOver); } },
            { "a power button switched", [&] { powers[0]->setToggleState (! powers[0]->getToggleState(), juce::sendNotification); } },
            { "two knobs disabled", [&] { knobs[0]->setEnabled (false); knobs[1]->setEnabled (false); } },
            { "a knob turned", [&] { knobs[2]->setValue (knobs[2]->proportionOfLengthToValue (0.8), juce::sendNotificationSync); } },
            { "the knobs enabled again", [&] { knobs[0]->setEnabled (true); knobs[1]->setEnabled (true); } },
            { "every state back", [&] {
                 keys.back()->setState (juce::Button::buttonNormal);
                 powers[0]->setState (juce::Button::buttonNormal);
             } },
        };
        for (const auto& [what, change] : steps)
        {
            change();
            tick();
            EXPECT_TRUE (cachedAsFresh()) << what << " on page " << p;
        }
    }
}

TEST_F (EditorFrameTest, ScaledAndOpaqueTargetsAreDrawnAsAfresh)
{
    // One editor goes through all 24 combinations, so its cache also meets changes of scale and of
    // target format between frames.
    for (const float scale : { 1.0f, 1.5f, 2.0f })
        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
            for (const int p : { xelo::module::equalizer, xelo::module::resonance, xelo::module::imager, balancePage })
            {
                show (p);
                for (int i = 0; i < 2; ++i)
                {
                    tick();
                    EXPECT_TRUE (cachedAsFresh (scale, format)) << "page " << p << " at " << scale << "x into "
                                                                << (format == juce::Image::RGB ? "RGB" : "ARGB");
                }
            }
}

TEST_F (EditorFrameTest, EverySizeIsDrawnAsAfresh)
{
    // Grows and then shrinks again. The second tick at each size checks a frame that builds on one
    // already cached at that size.
    for (const auto size : { juce::Point<int> (1240, 760), juce::Point<int> (1900, 1200), juce::Point<int> (1300, 800) })
    {
        editor->setSize (size.x, size.y);
        for (int i = 0; i < 2; ++i)
        {
            tick();
            EXPECT_TRUE (cachedAsFresh()) << size.toString();
        }
    }
}

TEST_F (EditorFrameTest, AMovedModuleIsDrawnAsAfresh)
{
    show (xelo::module::lowEnd);
    tick();
    // Fills the cache with the page before the click; without it the last comparison would be a
    // first frame and say nothing about the change.
    EXPECT_TRUE (cachedAsFresh());
    editor->downButton.onClick();
    tick();
    EXPECT_TRUE (cachedAsFresh());
}
} // namespace
