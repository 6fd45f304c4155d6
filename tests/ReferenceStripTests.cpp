#include "MouseSupport.h"
#include "PaintSupport.h"
#include "editor/ReferenceStrip.h"
#include "editor/Theme.h"
#include "processor/PluginProcessor.h"

namespace
{
// A strip of 107 x 30: its bars fill x = 3.5 to 103.5 and y = 3.5 to 26.5.
class ReferenceStripTest : public ::testing::Test
{
protected:
    void SetUp() override { strip.setSize (107, 30); }

    void load (std::vector<float> overview, float position)
    {
        processor.referenceOverview = std::move (overview);
        processor.referencePosition.store (position);
        processor.referenceLoaded.store (true);
    }

    juce::Image paint()
    {
        Canvas canvas (strip.getWidth(), strip.getHeight());
        strip.paintEntireComponent (canvas.g, false);
        return canvas.image;
    }

    xelo::XeloMasterProcessor processor;
    xelo::ReferenceStrip strip { processor };
};

TEST_F (ReferenceStripTest, ClicksAndDragsSeekWithinTheTrackOnlyWhileOneIsLoaded)
{
    strip.mouseDown (mouseAt (strip, { 50.0f, 10.0f }));
    EXPECT_EQ (processor.referenceSeek.load(), -1.0f);

    load ({ 0.5f, 0.5f }, 0.0f);
    struct Case
    {
        float x;
        bool drag;
        float seek;
    };
    // The track spans x = 3 to 104 (the width less 6).
    for (const auto c : { Case { 3.0f, false, 0.0f }, Case { 104.0f, false, 1.0f }, Case { 53.5f, true, 0.5f },
                          Case { -40.0f, true, 0.0f }, Case { 400.0f, true, 1.0f } })
    {
        const auto e = mouseAt (strip, { c.x, 10.0f });
        c.drag ? strip.mouseDrag (e) : strip.mouseDown (e);
        EXPECT_FLOAT_EQ (processor.referenceSeek.load(), c.seek) << c.x;
    }
}

TEST_F (ReferenceStripTest, PlayedBarsLitTheRestGrey)
{
    load ({ 1.0f, 1.0f, 1.0f, 0.0f }, 0.5f);
    const auto image = paint();
    const auto unplayed = xelo::theme::screen.overlaidWith (xelo::theme::chromeMid.withAlpha ((juce::uint8) 0xB2));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (10, 6), xelo::theme::accent));   // bar 0, played
    EXPECT_TRUE (coloursMatch (image.getPixelAt (60, 6), unplayed));              // bar 2, full height
    // A silent entry is a 1 px line through the middle; above it the screen shows.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (90, 6), xelo::theme::screen));
    EXPECT_FALSE (coloursMatch (image.getPixelAt (90, 15), xelo::theme::screen));
}

TEST_F (ReferenceStripTest, MoreEntriesThanPixelsDrawOnePixelBarsToTheEnd)
{
    load (std::vector<float> (400, 0.25f), 1.0f);
    const auto image = paint();
    // sqrt (0.25) of the height: 11.5 px round the middle, lit up to the last bar.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (102, 15), xelo::theme::accent));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (102, 5), xelo::theme::screen));
}

TEST_F (ReferenceStripTest, NothingLoadedShowsTheEmptyScreen)
{
    processor.referenceOverview = { 1.0f, 1.0f };
    const auto image = paint();
    EXPECT_TRUE (coloursMatch (image.getPixelAt (100, 5), xelo::theme::screen));

    strip.setSize (0, 0);
    Canvas none (1, 1);
    strip.paintEntireComponent (none.g, false);
    EXPECT_TRUE (none.isBlank());
}
} // namespace
