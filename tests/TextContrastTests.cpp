#include "EveryModuleOn.h"
#include "ReferenceTestSupport.h"
#include "TextRecorder.h"
#include "editor/PluginEditor.h"
#include "editor/ThemeLookAndFeel.h"
#include "pages/BalancePanel.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Every text the window draws, measured against the pixels under its glyphs: at least 4.5:1
// (3:1 for bold text of 14 pt or more) for 49 in 50 of them, and none painted over by
// whatever is drawn after it. Text on a disabled control is exempt, as WCAG exempts it.
namespace
{
using xelo::test::DrawnText;

// A later layer that changes a channel by more than this has drawn over the glyph.
constexpr int coveredDifference = 24;

struct Verdict
{
    double contrast = 0.0; // what 49 in 50 of its pixels reach
    int covered = 0;       // pixels a later layer changed
};

Verdict judge (const DrawnText& text)
{
    Verdict v;
    std::vector<double> ratios;
    for (const auto& p : text.ink)
    {
        ratios.push_back (xelo::test::contrastRatio (text.fullInk (p), p.before));
        const int change = std::max ({ std::abs (p.last.getRed() - p.after.getRed()), std::abs (p.last.getGreen() - p.after.getGreen()),
                                       std::abs (p.last.getBlue() - p.after.getBlue()) });
        v.covered += change > coveredDifference ? 1 : 0;
    }
    if (! ratios.empty())
    {
        std::sort (ratios.begin(), ratios.end());
        v.contrast = ratios[ratios.size() / 50];
    }
    return v;
}

// The deepest visible component under a point of the root.
const juce::Component* componentAt (const juce::Component& root, juce::Point<int> point)
{
    for (int i = root.getNumChildComponents(); --i >= 0;)
    {
        const auto* child = root.getChildComponent (i);
        if (child->isVisible() && child->getBounds().contains (point))
            return componentAt (*child, point - child->getPosition());
    }
    return &root;
}

// One paint of a component through the recorder. Before paints what the component keeps as an
// image of its own into the same pixels first.
struct Painting
{
    Painting (juce::Component& c, const juce::String& name, const std::function<void (juce::Graphics&)>& before = {})
        : component (c), where (name),
          image (juce::Image::RGB, std::max (c.getWidth(), 1), std::max (c.getHeight(), 1), true, juce::SoftwareImageType())
    {
        xelo::test::TextRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            if (before)
                before (g);
            component.paintEntireComponent (g, true);
        }
        texts = recorder.finish();

        if (auto* folder = std::getenv ("TORLYN_TEXT_SHOTS"))
        {
            juce::File file (juce::File (folder).getChildFile (juce::File::createLegalFileName (where) + ".png"));
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }

    // Every text that fails, with where it is.
    std::vector<juce::String> unreadable() const
    {
        std::vector<juce::String> failures;
        for (size_t i = 0; i < texts.size(); ++i)
        {
            const auto& text = texts[i];
            if (text.ink.empty() || text.colour.isTransparent() || isShadow (i))
                continue;
            const auto bounds = text.bounds();
            if (! componentAt (component, bounds.getCentre())->isEnabled())
                continue;
            const auto v = judge (text);
            const bool dim = v.contrast < text.requiredContrast();
            if (dim || v.covered > 0 || text.inLayer)
                failures.push_back (where + ": \"" + text.text.trim() + "\" at " + bounds.toString() + " in "
                                    + text.colour.toDisplayString (true)
                                    + (dim ? ", contrast " + juce::String (v.contrast, 2) + " (" + juce::String (text.requiredContrast(), 1)
                                                 + " needed at " + juce::String (text.emSize, 1) + " px to the em)"
                                           : juce::String())
                                    + (v.covered > 0 ? ", " + juce::String (v.covered) + " of its pixels painted over" : juce::String())
                                    + (text.inLayer ? ", drawn in a transparency layer" : juce::String()));
        }
        return failures;
    }

    // What was drawn inside an area of the component, line by line, without the spaces.
    juce::String textWithin (juce::Rectangle<int> area) const
    {
        juce::String all;
        for (const auto& text : texts)
            if (area.contains (text.bounds()))
                all << text.text;
        return all.removeCharacters (" ");
    }

    // A text drawn again over itself, a pixel or two off, was its own shadow.
    bool isShadow (size_t i) const
    {
        for (size_t k = i + 1; k < texts.size(); ++k)
            if (texts[k].text == texts[i].text && texts[k].bounds().getPosition().getDistanceFrom (texts[i].bounds().getPosition()) <= 2)
                return true;
        return false;
    }

    juce::Component& component;
    juce::String where;
    juce::Image image;
    std::vector<DrawnText> texts;
};

// A techno bar, over and over: a kick on every beat, a bass between, hats and a wide noise
// bed, loud enough for the limiter and every meter to work.
class Music
{
public:
    void fill (juce::AudioBuffer<float>& buffer, double rate)
    {
        const double pi = juce::MathConstants<double>::pi;
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++frame)
        {
            const double t = (double) frame / rate;
            const double beat = std::fmod (t, 0.46875);
            const double kick = std::exp (-beat * 9.0) * std::sin (2.0 * pi * (50.0 * beat + 40.0 * (1.0 - std::exp (-beat * 30.0))));
            const double bass = 0.3 * std::sin (2.0 * pi * 55.0 * t) * (beat > 0.2 ? 1.0 : 0.2);
            const double hat = std::fmod (t + 0.234, 0.234) < 0.02 ? 0.25 * (random.nextDouble() * 2.0 - 1.0) : 0.0;
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, (float) (0.8 * kick + bass + hat + 0.08 * (random.nextDouble() * 2.0 - 1.0)));
        }
    }

private:
    juce::Random random { 7 };
    juce::int64 frame = 0;
};

class TextContrastTest : public ::testing::Test
{
protected:
    void SetUp() override { editor = std::make_unique<xelo::XeloMasterEditor> (processor); }
    void TearDown() override { editor.reset(); }

    void show (int page)
    {
        editor->selectModule (page == xelo::XeloMasterEditor::balancePage ? xelo::module::lowEnd : page);
        if (page == xelo::XeloMasterEditor::balancePage)
            editor->balanceButton.onClick();
    }

    void tick() { static_cast<juce::Timer&> (*editor).timerCallback(); }

    // About a second of music at the editor's pace: three blocks a tick.
    void play (int ticks)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int k = 0; k < ticks; ++k)
        {
            for (int b = 0; b < 3; ++b)
            {
                music.fill (buffer, 44100.0);
                processor.processBlock (buffer, midi);
            }
            tick();
        }
    }

    // Everything on and working, a reference loaded under a long name, both Match EQ spectra
    // learned far apart.
    void startMusic()
    {
        processor.prepareToPlay (44100.0, 512);
        for (const auto& m : xelo::test::everyModuleSettings())
            ASSERT_TRUE (xelo::test::switchModuleOn (processor, m));
        ASSERT_TRUE (xelo::test::setRealValue (processor, xelo::id::maxThreshold, -12.0f));

        const auto named = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("Finished Techno Master (Extended Club Mix).mp3");
        ASSERT_TRUE (xelo::test::fixture ("reference.mp3").copyFileTo (named));
        ASSERT_TRUE (editor->loadChosenReference (named).isEmpty());
        named.deleteFile();
        processor.referencePosition.store (0.4f);

        for (int i = 0; i < 30; ++i)
        {
            processor.matchReference[i] = 30.0f * std::sin (0.5f * (float) i);
            processor.matchSource[i] = -30.0f * std::sin (0.5f * (float) i);
        }
        processor.hasMatchReference = processor.hasMatchSource = true;
    }

    // Every failing text of the window, and the status line whenever it does not show its
    // whole text.
    void checkEditor (const juce::String& where, std::vector<juce::String>& failures)
    {
        const Painting painting (*editor, where, [this] (juce::Graphics& g) { editor->paintFixedBackground (g); });
        const auto found = painting.unreadable();
        failures.insert (failures.end(), found.begin(), found.end());

        const auto& status = editor->statusLabel;
        if (painting.textWithin (status.getBounds()) != status.getText().removeCharacters (" "))
            failures.push_back (where + ": the status line shows \"" + painting.textWithin (status.getBounds()) + "\" of \""
                                + status.getText() + "\"");
    }

    // The balance curve against the edges of its range: every other octave far too loud.
    void pushBalanceToItsEdges()
    {
        auto& display = static_cast<xelo::BalancePanel&> (*editor->pages[xelo::XeloMasterEditor::balancePage]).display;
        for (int j = 0; j < xelo::bands::octaveCount; ++j)
            display.levels[j] = std::pow (10.0, (j % 2 == 0 ? 4.0 : -4.0));
        display.hasLevels = true;
    }

    Music music;
    xelo::XeloMasterProcessor processor;
    std::unique_ptr<xelo::XeloMasterEditor> editor;
};

juce::String pageName (int page)
{
    return page < xelo::module::count ? juce::String (xelo::module::names[page]) : juce::String ("Tonal Balance");
}

TEST_F (TextContrastTest, EveryTextOfEveryPageReadsAndNothingCoversItIdleAndWithMusic)
{
    const juce::Point<int> sizes[] { { 1300, 800 }, { 1240, 760 }, { 1900, 1200 } };
    std::vector<juce::String> failures;
    for (const bool moving : { false, true })
    {
        if (moving)
            startMusic();
        for (const auto size : sizes)
        {
            editor->setSize (size.x, size.y);
            for (int page = 0; page <= xelo::module::count; ++page)
            {
                show (page);
                if (moving)
                    play (40);
                else
                    tick();
                const auto where = pageName (page) + " at " + juce::String (size.x) + " x " + juce::String (size.y);
                checkEditor (where + (moving ? " with music" : " idle"), failures);
                if (moving && page == xelo::XeloMasterEditor::balancePage)
                {
                    pushBalanceToItsEdges();
                    checkEditor (where + " with the curve at its edges", failures);
                }
            }
        }
    }
    EXPECT_TRUE (failures.empty()) << juce::StringArray (failures.data(), (int) failures.size()).joinIntoString ("\n");
}
// The windows of the app that are not the editor draw through the same look and feel, which
// the app makes everyone's: a menu with its headings, ticks and highlight, and the file chooser.
class LookAndFeelTextTest : public ::testing::Test
{
protected:
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    void TearDown() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    xelo::theme::LookAndFeel lookAndFeel;
};

// What a popup menu draws of its items, through the framework's own callbacks.
class MenuSample : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        auto& lf = getLookAndFeel();
        const juce::PopupMenu::Options options;
        const int w = getWidth();
        lf.drawPopupMenuBackgroundWithOptions (g, w, getHeight(), options);
        lf.drawPopupMenuSectionHeaderWithOptions (g, { 0, 4, w, 22 }, "WHERE IT PLAYS", options);

        juce::PopupMenu::Item item ("Club (big system)");
        lf.drawPopupMenuItemWithOptions (g, { 0, 26, w, 24 }, false, item, options);
        item.text = "Load another track...";
        lf.drawPopupMenuItemWithOptions (g, { 0, 50, w, 24 }, true, item, options);
        item.text = "Default";
        item.isTicked = true;
        lf.drawPopupMenuItemWithOptions (g, { 0, 74, w, 24 }, false, item, options);
    }
};

TEST_F (LookAndFeelTextTest, MenusAndTheFileChooserRead)
{
    MenuSample menu;
    menu.setSize (260, 100);
    const Painting menuPainting (menu, "a menu");
    auto failures = menuPainting.unreadable();
    EXPECT_TRUE (menuPainting.textWithin (menu.getLocalBounds()).contains ("WHEREITPLAYS"));

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::WildcardFileFilter filter ("*.wav;*.mp3", "*", "references");
    juce::FileBrowserComponent chooser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, folder,
                                        &filter, nullptr);
    chooser.setSize (600, 400);
    const Painting chooserPainting (chooser, "the file chooser", [&] (juce::Graphics& g) {
        g.fillAll (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
    });
    const auto found = chooserPainting.unreadable();
    failures.insert (failures.end(), found.begin(), found.end());
    // The folder it shows, in its box.
    EXPECT_TRUE (chooserPainting.textWithin (chooser.getLocalBounds()).contains (folder.getFullPathName().removeCharacters (" ")));

    EXPECT_TRUE (failures.empty()) << juce::StringArray (failures.data(), (int) failures.size()).joinIntoString ("\n");
}
} // namespace
