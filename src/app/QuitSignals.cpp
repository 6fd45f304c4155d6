/*
 * The signal handler sets one process-wide flag and the timer takes it, so onQuit runs from the
 * timer and not from inside the handler.
 */
#include "app/QuitSignals.h"

#include <atomic>

namespace xelo
{
namespace
{
std::atomic<bool> quitRequested { false };
static_assert (std::atomic<bool>::is_always_lock_free, "the signal handler may only touch a lock-free flag");

void requestQuit (int)
{
    quitRequested.store (true);
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> callback)
    : onQuit (std::move (callback))
{
    // Drops a signal left over from an earlier instance, before the new handlers can set the flag.
    quitRequested.store (false);

    struct sigaction action {};
    action.sa_handler = requestQuit;
    sigemptyset (&action.sa_mask);
    // Whatever system call the signal lands in goes on; only the flag says it came.
    action.sa_flags = SA_RESTART;
    sigaction (SIGINT, &action, &previousInterrupt);
    sigaction (SIGTERM, &action, &previousTerminate);

    startTimer (pollIntervalMs);
}

QuitSignals::~QuitSignals()
{
    stopTimer();
    sigaction (SIGINT, &previousInterrupt, nullptr);
    sigaction (SIGTERM, &previousTerminate, nullptr);
}

void QuitSignals::timerCallback()
{
    // exchange reads and clears in one step; two signals between polls give one call.
    if (quitRequested.exchange (false) && onQuit != nullptr)
        onQuit();
}
} // namespace xelo
