#include "PaintSupport.h"
#include "kit/HardwareKnob.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

TEST (Pocket, FlatFaceInsideARimWithALightLowerLip)
{
    Canvas canvas (60, 50);
    qv::hw::drawPocket (canvas.g, { 10.0f, 10.0f, 40.0f, 30.0f });

    EXPECT_TRUE (coloursMatch (canvas.at (30, 25), qv::hw::col::pocket, 0));
    // The rim sits on the outline (y 39.5); the lip is the same outline 0.8 px lower.
    EXPECT_TRUE (coloursMatch (canvas.at (30, 39), juce::Colour (0xFFADB2B8), 1));
    const auto lip = canvas.at (30, 40);
    EXPECT_GE (lip.getRed(), 250);
    EXPECT_GE (lip.getBlue(), 250);
    EXPECT_NEAR (lip.getAlpha(), 0.8 * 0xE6, 12);
    EXPECT_EQ (canvas.at (30, 45).getAlpha(), 0);
}

TEST (Keycap, DarkBodyWithALegendBarOnlyOnLargeCaps)
{
    const juce::Colour legend (0xFF55595F);
    struct Case
    {
        float width, height;
        bool pressed;
        int legendRow; // -1: no legend bar
    };
    // The bar's top is 3.5 px below the cap's; a pressed cap is 0.8 px lower.
    const Case cases[] { { 60, 30, false, 14 }, { 60, 30, true, 15 }, { 60, 25, false, -1 }, { 29, 30, false, -1 },
                         { 30, 26, false, 14 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + (c.pressed ? " pressed" : ""));
        Canvas canvas (100, 60);
        qv::hw::drawKeycap (canvas.g, { 10.0f, 10.0f, c.width, c.height }, c.pressed);

        const int cx = 10 + (int) c.width / 2;
        if (c.legendRow >= 0)
            EXPECT_TRUE (coloursMatch (canvas.at (cx, c.legendRow), legend, 1));
        else
            EXPECT_FALSE (coloursMatch (canvas.at (cx, 14), legend, 6));

        // The body runs from 0xFF26282C at its top to 0xFF17181B at its bottom.
        const auto body = canvas.at (cx, 10 + (int) (c.height * 0.6f));
        EXPECT_EQ (body.getAlpha(), 255);
        EXPECT_GE (body.getRed(), 0x17);
        EXPECT_LE (body.getRed(), 0x26);
    }
}

TEST (Keycap, EmptyAreaDrawsNothing)
{
    Canvas canvas (20, 20);
    qv::hw::drawKeycap (canvas.g, { 5.0f, 5.0f, 0.0f, 10.0f }, false);
    EXPECT_TRUE (canvas.isBlank());
}

TEST (GrainTile, FaintHorizontalStreaksTheSameInEveryRun)
{
    const auto& tile = qv::hw::grainTile();
    ASSERT_EQ (tile.getWidth(), 256);
    ASSERT_EQ (tile.getHeight(), 256);
    EXPECT_EQ (tile.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (&qv::hw::grainTile(), &tile);

    int maxLight = 0, maxDark = 0;
    juce::uint64 fingerprint = 1469598103934665603ull;
    std::vector<float> signedAlpha (256 * 256);

    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const auto p = tile.getPixelAt (x, y);
            const bool light = p.getRed() == 255 && p.getGreen() == 255 && p.getBlue() == 255;
            const bool dark = p.getRed() == 0 && p.getGreen() == 0 && p.getBlue() == 0;
            ASSERT_TRUE (light || dark || p.getAlpha() == 0) << x << ", " << y;
            if (light)
                maxLight = std::max (maxLight, (int) p.getAlpha());
            else
                maxDark = std::max (maxDark, (int) p.getAlpha());
            signedAlpha[(size_t) (y * 256 + x)] = light ? p.getAlpha() : -(float) p.getAlpha();
            fingerprint = (fingerprint ^ p.getARGB()) * 1099511628211ull;
        }

    // The streaks are at most 0.055 white and 0.07 black, and reach both.
    EXPECT_EQ (maxLight, 14);
    EXPECT_EQ (maxDark, 18);

    // Each row is its own low-passed noise: neighbours along a row are far closer than
    // neighbours across rows.
    double alongRows = 0.0, acrossRows = 0.0;
    for (int y = 0; y < 255; ++y)
        for (int x = 0; x < 255; ++x)
        {
            const float v = signedAlpha[(size_t) (y * 256 + x)];
            alongRows += std::abs (v - signedAlpha[(size_t) (y * 256 + x + 1)]);
            acrossRows += std::abs (v - signedAlpha[(size_t) ((y + 1) * 256 + x)]);
        }
    EXPECT_LT (alongRows * 3.0, acrossRows);

    // The fixed seed and steps give the same texture in every run.
    EXPECT_EQ (fingerprint, 0x900e32908afe6932ull) << std::hex << fingerprint;
}

TEST (GrainFill, TilesFromTheOriginInsideTheRoundedArea)
{
    const auto& tile = qv::hw::grainTile();
    Canvas canvas (300, 40);
    qv::hw::fillGrain (canvas.g, { 10.6f, 5.6f, 270.0f, 20.0f }, 1.0f);

    for (auto [x, y] : { std::pair { 11, 6 }, { 100, 20 }, { 279, 24 } })
        EXPECT_EQ (canvas.at (x, y).getARGB(), tile.getPixelAt (x % 256, y % 256).getARGB()) << x << ", " << y;

    // The clip is the area rounded to whole pixels, x 11 to 281 and y 6 to 26: the
    // partly covered pixels at its left and top edges stay clear.
    for (auto [x, y] : { std::pair { 10, 10 }, { 50, 5 }, { 281, 10 } })
        EXPECT_EQ (canvas.at (x, y).getAlpha(), 0) << x << ", " << y;

    Canvas faint (300, 40);
    qv::hw::fillGrain (faint.g, { 10.6f, 5.6f, 270.0f, 20.0f }, 0.35f);
    for (auto [x, y] : { std::pair { 11, 6 }, { 100, 20 } })
        EXPECT_NEAR (faint.at (x, y).getAlpha(), 0.35 * tile.getPixelAt (x, y).getAlpha(), 1.0) << x << ", " << y;
}

struct StyleCase
{
    double minimum, maximum, skewMidpoint;
    bool bipolarProperty;
    bool bipolar;
    float centre;
};

TEST (KnobStyle, BipolarAroundZeroOrByProperty)
{
    const StyleCase cases[] {
        { -24.0, 24.0, 0.0, false, true, 0.5f },
        { -24.0, 12.0, 0.0, false, true, 2.0f / 3.0f },
        { 0.0, 100.0, 0.0, false, false, 0.5f },
        { 0.0, 100.0, 0.0, true, true, 0.5f },
        { -6.0, 0.0, 0.0, false, false, 0.5f },
        { -100.0, 100.0, 50.0, false, true, -1.0f }, // skewed: wherever 0 falls
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.minimum) + " .. " + juce::String (c.maximum));
        juce::Slider slider;
        slider.setRange (c.minimum, c.maximum);
        if (c.skewMidpoint != 0.0)
            slider.setSkewFactorFromMidPoint (c.skewMidpoint);
        if (c.bipolarProperty)
            slider.getProperties().set ("bipolar", true);

        const auto style = qv::ui::hardwareKnobStyleFor (slider, juce::Colours::red);
        EXPECT_EQ (style.bipolar, c.bipolar);
        EXPECT_FLOAT_EQ (style.centre, c.centre < 0.0f ? (float) slider.valueToProportionOfLength (0.0) : c.centre);
        EXPECT_EQ (style.accent, juce::Colours::red);
        EXPECT_FLOAT_EQ (style.capScale, 0.74f);
        EXPECT_TRUE (style.enabled);
    }
}

TEST (KnobStyle, DisabledWhenAParentIsDisabled)
{
    juce::Component parent;
    juce::Slider slider;
    parent.addChildComponent (slider);
    parent.setEnabled (false);
    EXPECT_FALSE (qv::ui::hardwareKnobStyleFor (slider, juce::Colours::red).enabled);
}

// A 100 px knob: scale radius 36 around (50, 50), swept like the product's knobs.
class KnobPaint : public ::testing::Test
{
protected:
    static constexpr float start = 1.25f * pi, end = 2.75f * pi;
    const juce::Colour accent { 0xFFFF7A1A };

    qv::ui::HardwareKnobStyle style (bool bipolar, bool enabled = true)
    {
        qv::ui::HardwareKnobStyle s;
        s.accent = accent;
        s.bipolar = bipolar;
        s.enabled = enabled;
        return s;
    }

    static juce::Colour onScale (const Canvas& canvas, float angle)
    {
        return canvas.at ((int) std::floor (50.0f + 36.0f * std::sin (angle)), (int) std::floor (50.0f - 36.0f * std::cos (angle)));
    }

    bool isAccent (juce::Colour c) const { return coloursMatch (c, accent, 40) && c.getAlpha() > 200; }
};

TEST_F (KnobPaint, ValueArcEndsAtTheValueFromTheStartOrTheCentre)
{
    struct Case
    {
        bool bipolar;
        float position;
        float lit[2];  // proportions of the scale inside the value arc
        float dark[2]; // proportions on the bare track
    };
    const Case cases[] {
        { false, 0.5f, { 0.1f, 0.4f }, { 0.6f, 0.9f } },
        { false, 1.7f, { 0.1f, 0.9f }, { 0.5f, 0.95f } }, // clamped to the end: all lit
        { true, 0.75f, { 0.55f, 0.7f }, { 0.45f, 0.8f } },
        { true, 0.2f, { 0.25f, 0.45f }, { 0.15f, 0.55f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bipolar ? "bipolar " : "unipolar ") + juce::String (c.position));
        Canvas canvas (100, 100);
        qv::ui::drawHardwareKnob (canvas.g, { 0.0f, 0.0f, 100.0f, 100.0f }, c.position, start, end, style (c.bipolar));

        for (float p : c.lit)
            EXPECT_TRUE (isAccent (onScale (canvas, start + p * (end - start)))) << p;
        for (float p : c.dark)
        {
            if (c.position > 1.0f)
                continue;
            const auto track = onScale (canvas, start + p * (end - start));
            EXPECT_FALSE (isAccent (track)) << p;
            EXPECT_NEAR (track.getAlpha(), 0.35 * 255, 25) << p;
        }
    }
}

TEST_F (KnobPaint, NoValueArcAtTheAnchorButAMarkAtABipolarCentre)
{
    for (bool bipolar : { false, true })
    {
        Canvas canvas (100, 100);
        const float position = bipolar ? 0.5f : 0.0f;
        qv::ui::drawHardwareKnob (canvas.g, { 0.0f, 0.0f, 100.0f, 100.0f }, position, start, end, style (bipolar));

        for (float p : { 0.02f, 0.3f, 0.48f, 0.52f, 0.7f, 0.98f })
            EXPECT_FALSE (isAccent (onScale (canvas, start + p * (end - start)))) << p;

        const auto top = onScale (canvas, 2.0f * pi);
        if (bipolar)
            EXPECT_TRUE (coloursMatch (top, juce::Colour (0xFF6B7178), 12));
        else
            EXPECT_LT (top.getAlpha(), 120);
    }
}

TEST_F (KnobPaint, NothingBelowTheSmallestLegibleSize)
{
    // The scale's diameter is 0.74 of the shorter side; under 8 px nothing is drawn.
    for (auto [side, blank] : { std::pair { 10.8f, true }, { 10.9f, false }, { 40.0f, false } })
    {
        Canvas canvas (60, 60);
        qv::ui::drawHardwareKnob (canvas.g, { 5.0f, 5.0f, 50.0f, side }, 0.5f, start, end, style (false));
        EXPECT_EQ (canvas.isBlank(), blank) << side;
    }
}

TEST_F (KnobPaint, DisabledKnobIsFadedAndVeiled)
{
    Canvas enabled (100, 100), disabled (100, 100);
    qv::ui::drawHardwareKnob (enabled.g, { 0.0f, 0.0f, 100.0f, 100.0f }, 0.5f, start, end, style (false, true));
    qv::ui::drawHardwareKnob (disabled.g, { 0.0f, 0.0f, 100.0f, 100.0f }, 0.5f, start, end, style (false, false));

    // On the cap's face (radius 27.4 around (50, 46.99)), away from rings, rim and pointer:
    // the face seen through the whitish veil.
    const juce::Colour veil (0x80D6D9DD);
    for (auto [x, y] : { std::pair { 50, 47 }, { 65, 62 }, { 36, 60 } })
        EXPECT_TRUE (coloursMatch (disabled.at (x, y), enabled.at (x, y).overlaidWith (veil), 2)) << x << ", " << y;

    // Arcs at 0.45 of their strength: the value arc over the track.
    EXPECT_EQ (onScale (enabled, start + 0.25f * (end - start)).getAlpha(), 255);
    EXPECT_NEAR (onScale (disabled, start + 0.25f * (end - start)).getAlpha(), 255.0 * (1.0 - 0.55 * (1.0 - 0.35 * 0.45)), 4);
    const auto track = onScale (enabled, start + 0.75f * (end - start));
    EXPECT_NEAR (onScale (disabled, start + 0.75f * (end - start)).getAlpha(), 0.45 * track.getAlpha(), 4);

    // The pointer at the top, at 0.66 of the cap's radius: half transparent when disabled.
    const auto pointer = disabled.at (50, 47 - 18);
    const auto solidPointer = enabled.at (50, 47 - 18);
    EXPECT_TRUE (coloursMatch (solidPointer, juce::Colour (0xFF2A2D31), 3));
    EXPECT_GT (pointer.getRed(), solidPointer.getRed() + 60);
}
} // namespace
