#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>

// Every test binary runs with HOME pointed at a fresh folder, so that nothing
// reads or writes the real user's settings, link file or caches.
int main (int argc, char** argv)
{
    char homeTemplate[] = "/tmp/torlyn-test-home-XXXXXX";
    if (const char* home = mkdtemp (homeTemplate))
        setenv ("HOME", home, 1);

    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();

    juce::File (homeTemplate).deleteRecursively();
    return result;
}
