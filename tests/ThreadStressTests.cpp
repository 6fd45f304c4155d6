#include "EveryModuleOn.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

// Every thread that touches the processor at once, as a host and a user do: the audio thread
// with every module on, a host thread that automates parameters, another that prepares the
// processor again (under the lock that keeps it apart from the audio thread, as the shell's
// player does), and on the message thread the editor ticking, painting and switching pages,
// the assistant's runs and the state saved and restored. In the ThreadSanitizer build it must
// report nothing; elsewhere it shows that nothing crashes, hangs or stops the sound.
namespace
{
using namespace xelo;

int stressTicks()
{
    // scripts/test runs the sanitized build longer; the plain builds keep it short.
    if (const char* ticks = std::getenv ("TORLYN_STRESS_TICKS"))
        return std::max (std::atoi (ticks), 1);
    return 240;
}

class Threads
{
public:
    explicit Threads (XeloMasterProcessor& p) : processor (p) {}

    ~Threads() { stop(); }

    void start()
    {
        audio = std::thread ([this] { playAudio(); });
        automation = std::thread ([this] { automate(); });
        device = std::thread ([this] { prepareAgainAndAgain(); });
    }

    void stop()
    {
        running = false;
        for (auto* thread : { &audio, &automation, &device })
            if (thread->joinable())
                thread->join();
    }

    std::atomic<long> blocks { 0 };
    std::atomic<long> prepares { 0 };
    std::atomic<bool> outputFinite { true };

private:
    void playAudio()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (3);
        double phase = 0.0;
        while (running)
        {
            // A kick-like tone over noise, loud enough for the assistant to hear.
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                phase += 2.0 * juce::MathConstants<double>::pi * 55.0 / 44100.0;
                const auto tone = 0.5f * (float) std::sin (phase);
                buffer.setSample (0, i, tone + 0.2f * (random.nextFloat() - 0.5f));
                buffer.setSample (1, i, tone + 0.2f * (random.nextFloat() - 0.5f));
            }
            {
                const std::lock_guard<std::mutex> held (callbackLock);
                processor.processBlock (buffer, midi);
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        outputFinite = false;
            ++blocks;
        }
    }

    // A host moving a few controls, without gestures, from a thread of its own.
    void automate()
    {
        const char* const ids[] { "eq2_gain", "dyn1_thresh", "tape_drive", "res_amount", "max_threshold", "match_smooth",
                                  "img3_width", "vc_thresh", "exc1_amount", "tr1_attack" };
        int step = 0;
        while (running)
        {
            for (const char* id : ids)
                if (auto* parameter = processor.parameters.getParameter (id))
                    parameter->setValueNotifyingHost ((float) ((step % 17) + 1) / 18.0f);
            ++step;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    // A host that restarts its device now and then, at another rate and block size.
    void prepareAgainAndAgain()
    {
        int count = 0;
        while (running)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
            if (! running)
                break;
            const std::lock_guard<std::mutex> held (callbackLock);
            processor.prepareToPlay (count % 2 == 0 ? 48000.0 : 44100.0, count % 3 == 0 ? 256 : 512);
            ++count;
            ++prepares;
        }
    }

    XeloMasterProcessor& processor;
    std::mutex callbackLock;
    std::atomic<bool> running { true };
    std::thread audio, automation, device;
};

TEST (ThreadStress, AudioEditorAutomationStateAssistantAndPreparesTogether)
{
    auto owned = std::make_unique<XeloMasterProcessor>();
    auto& processor = *owned;
    processor.prepareToPlay (44100.0, 512);
    for (const auto& module : test::everyModuleSettings())
        ASSERT_TRUE (test::switchModuleOn (processor, module)) << module.name;
    // A reference to play and to load again while the audio runs.
    const auto reference = juce::File (TORLYN_TEST_FIXTURES).getChildFile ("reference.mp3");
    ASSERT_EQ (processor.loadReferenceFile (reference), "");

    juce::Component window;
    std::unique_ptr<XeloMasterEditor> editor;
    auto open = [&] {
        editor = std::make_unique<XeloMasterEditor> (processor);
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addAndMakeVisible (*editor);
    };
    open();
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

    Threads threads (processor);
    threads.start();

    const int ticks = stressTicks();
    int runsStarted = 0, deepestState = 0;
    int page = 0;
    for (int tick = 0; tick < ticks; ++tick)
    {
        static_cast<juce::Timer&> (*editor).timerCallback();
        {
            juce::Graphics g (image);
            window.paintEntireComponent (g, false);
        }

        // The processor's own timers and its asynchronous update, as the message loop runs them.
        processor.timerCallback();
        if (tick % 3 == 0)
            processor.history.timerCallback();
        processor.handleUpdateNowIfNeeded();

        deepestState = std::max (deepestState, processor.assistantState);
        if (processor.assistantState == 0 || processor.assistantState == 5)
        {
            editor->listenButton.onClick();
            ++runsStarted;
        }

        if (tick % 10 == 9)
        {
            page = (page + 1) % (module::count + 1);
            if (page == module::count)
                editor->balanceButton.onClick();
            else
                editor->chainButtons[(size_t) page].onClick();
        }

        if (tick % 25 == 24)
            editor->monitorButtons[(size_t) (tick / 25) % 3].onClick();
        if (tick % 100 == 50)
        {
            EXPECT_EQ (processor.loadReferenceFile (reference), "");
        }

        // Undo and redo from the keys while the host automates the same parameters.
        if (tick % 60 == 30)
            editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
        if (tick % 60 == 45)
            editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));

        // The window closed and opened again, its pages built while the audio runs.
        if (tick == ticks / 2)
        {
            editor.reset();
            open();
        }

        if (tick % 40 == 39)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), (int) state.getSize());
        }
    }

    threads.stop();
    editor.reset();

    EXPECT_GT (threads.blocks.load(), 0);
    EXPECT_GT (threads.prepares.load(), 0);
    EXPECT_GT (runsStarted, 0);
    // The listening ended and set the chain, and the loudness passes began.
    EXPECT_GE (deepestState, 3);
    EXPECT_TRUE (threads.outputFinite.load());
}
} // namespace
