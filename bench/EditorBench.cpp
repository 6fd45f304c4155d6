#include "../tests/FakeAudio.h"
#include "editor/PluginEditor.h"
#include "editor/ThemeLookAndFeel.h"
#include "pages/CompCurve.h"
#include "pages/EqPanel.h"
#include "pages/LowEndPanel.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <type_traits>

// The editor's 33 ms timer tick and a full repaint of its 1300 x 800 window into an image, with
// the Equaliser page open and the meters moving: what the message thread spends per frame.
// Together they should stay far below the frame (under 5 ms on one core). The window keeps its
// last frame and draws again only what was repainted since; the afresh row draws all of it, as
// on the first frame and after a resize.
namespace
{
constexpr double rate = 44100.0;

class Session
{
public:
    explicit Session (int page = xelo::module::equalizer)
    {
        processor.prepareToPlay (rate, 512);
        editor = std::make_unique<xelo::XeloMasterEditor> (processor);
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible (*editor);
        if (page == xelo::XeloMasterEditor::balancePage)
        {
            editor->balanceButton.onClick();
        }
        else
        {
            editor->selectModule (page);
            if (page == xelo::module::matchEq)
                learnMatchSpectra();
        }
    }

    ~Session() { editor.reset(); }

    // What the audio thread leaves between two ticks: fresh ring frames and raised meters.
    void audioBetweenTicks() { audio.betweenTicks(); }

    void tick() { static_cast<juce::Timer&> (*editor).timerCallback(); }

    // The whole window, as the standalone's window paints the editor inside it.
    void paint()
    {
        juce::Graphics g (image);
        window.paintEntireComponent (g, false);
    }

    // The editor drawn from nothing, as on its first frame or after a resize.
    void paintAfresh()
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
    }

    xelo::XeloMasterProcessor processor;
    xelo::test::FakeAudio audio { processor.displayFeed };
    juce::Component window;
    std::unique_ptr<xelo::XeloMasterEditor> editor;
    juce::Image image { juce::Image::ARGB, 1300, 800, true, juce::SoftwareImageType() };

private:
    // Both spectra learned, so that the Match page draws its correction, the costly curve.
    void learnMatchSpectra()
    {
        for (int i = 0; i < 30; ++i)
        {
            processor.matchReference[i] = -20.0f - 0.8f * (float) i + 4.0f * std::sin ((float) i * 0.5f);
            processor.matchSource[i] = -30.0f - 0.6f * (float) i;
        }
        processor.hasMatchReference = processor.hasMatchSource = true;
        processor.updateMatchCurve();
    }
};

void tick (benchmark::State& state)
{
    Session session;
    for (auto _ : state)
    {
        state.PauseTiming();
        session.audioBetweenTicks();
        state.ResumeTiming();
        session.tick();
    }
}

void frame (benchmark::State& state, bool afresh)
{
    Session session;
    for (auto _ : state)
    {
        state.PauseTiming();
        session.audioBetweenTicks();
        session.tick();
        state.ResumeTiming();
        if (afresh)
            session.paintAfresh();
        else
            session.paint();
    }
}

// Per page: its refresh and its display's paint are what differ. The tonal balance measures
// on every third tick, so its row averages over three.
void tickAndFrame (benchmark::State& state, int page)
{
    Session session (page);
    for (auto _ : state)
    {
        state.PauseTiming();
        session.audioBetweenTicks();
        state.ResumeTiming();
        session.tick();
        session.paint();
    }
}

// One page on its own at the editor's page size, in the editor's look: what the visible page
// costs per tick, its refresh and the repaint that the refresh asks for, its display over the
// 860 x 448 body, and on the Equaliser page the status line beside the dynamic controls. Each
// should stay under 2 ms.
template <typename Page>
class PageSession
{
public:
    PageSession()
    {
        processor.prepareToPlay (rate, 512);
        page.setLookAndFeel (&lookAndFeel);
        page.setSize (860, 688);
    }

    ~PageSession() { page.setLookAndFeel (nullptr); }

    void audioBetweenTicks() { audio.betweenTicks(); }

    void refreshAndPaint()
    {
        page.refresh();
        juce::Graphics g (image);
        page.display.paintEntireComponent (g, false);
        if constexpr (std::is_same_v<Page, xelo::EqPanel>)
        {
            juce::Graphics strip (stripImage);
            strip.setOrigin (-page.statusBounds().getPosition());
            strip.reduceClipRegion (page.statusBounds());
            page.paintEntireComponent (strip, false);
        }
    }

    xelo::theme::LookAndFeel lookAndFeel;
    xelo::XeloMasterProcessor processor;
    xelo::test::FakeAudio audio { processor.displayFeed };
    Page page { processor };

private:
    juce::Image image { juce::Image::ARGB, 860, 448, true, juce::SoftwareImageType() };
    juce::Image stripImage { juce::Image::ARGB, 200, 28, true, juce::SoftwareImageType() };
};

template <typename Page>
void pageTick (benchmark::State& state)
{
    PageSession<Page> session;
    for (auto _ : state)
    {
        state.PauseTiming();
        session.audioBetweenTicks();
        state.ResumeTiming();
        session.refreshAndPaint();
    }
}
// The vintage compressor's curve measured anew, as after a change of a setting: what the
// message thread spends once per change (the slowest: Vari-Mu with the longest attack).
void compCurve (benchmark::State& state, int model, float attackMs)
{
    xelo::VintageComp::Settings settings;
    settings.model = model;
    settings.attackMs = attackMs;
    xelo::CompCurve curve;
    for (auto _ : state)
    {
        settings.thresholdDb = settings.thresholdDb == -18.0f ? -18.1f : -18.0f;
        benchmark::DoNotOptimize (curve.update (settings, 48000.0));
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::RegisterBenchmark ("editor/tick", tick)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/frame_1300x800", frame, false)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/frame_1300x800_afresh", frame, true)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/tick_and_frame", tickAndFrame, xelo::module::equalizer)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/tick_and_frame/low_end", tickAndFrame, xelo::module::lowEnd)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/tick_and_frame/resonance", tickAndFrame, xelo::module::resonance)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/tick_and_frame/match", tickAndFrame, xelo::module::matchEq)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/tick_and_frame/balance", tickAndFrame, xelo::XeloMasterEditor::balancePage)
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/tick_and_frame/maximizer", tickAndFrame, xelo::module::maximizer)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/tick_and_frame/clipper", tickAndFrame, xelo::module::clipper)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/tick_and_frame/vintage", tickAndFrame, xelo::module::vintageComp)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/tick_and_frame/tape", tickAndFrame, xelo::module::tape)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/tick_and_frame/dynamics", tickAndFrame, xelo::module::dynamics)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/tick_and_frame/transients", tickAndFrame, xelo::module::transients)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/tick_and_frame/exciter", tickAndFrame, xelo::module::exciter)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("editor/tick_and_frame/imager", tickAndFrame, xelo::module::imager)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("page/equaliser_refresh_and_paint", pageTick<xelo::EqPanel>)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("page/low_end_refresh_and_paint", pageTick<xelo::LowEndPanel>)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("page/vintage_curve/glue", compCurve, 0, 10.0f)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("page/vintage_curve/vari_mu", compCurve, 2, 10.0f)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("page/vintage_curve/vari_mu_slowest_attack", compCurve, 2, 100.0f)->Unit (benchmark::kMillisecond);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
