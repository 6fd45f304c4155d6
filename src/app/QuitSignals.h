#pragma once

#include <juce_events/juce_events.h>

#include <signal.h>
#include <functional>

namespace xelo
{
// Turns SIGINT and SIGTERM into a call on the message thread, so that a signal ends the app
// the way its close button does. The handler may run on any thread, the audio thread
// included: it only raises a lock-free flag, which a timer on the message thread takes.
// One instance at a time; the handlers that were there before come back when it goes.
class QuitSignals : private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 50;

    explicit QuitSignals (std::function<void()> onQuit);
    ~QuitSignals() override;

    // Calls onQuit once if a signal came since the last look.
    void timerCallback() override;

private:

    std::function<void()> onQuit;
    struct sigaction previousInterrupt {}, previousTerminate {};

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
} // namespace xelo
