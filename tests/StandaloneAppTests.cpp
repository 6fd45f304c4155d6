/*
 * Exercises the app's parts around the processor: quit signals, the settings file, state loading,
 * autosave and the mute follower. No test waits on a real timer: timer callbacks are called
 * directly and the autosave is given its time as an argument. Files are created under the home
 * directory and removed again at the end of each test that makes them. The autosave tests share a
 * fixture that stacks settings, holder and autosave in that order, then compare the live state
 * with what a new reader finds on disk.
 */
#include "app/InputMuteFollower.h"
#include "app/QuitSignals.h"
#include "app/SettingsFile.h"
#include "app/StateFile.h"
#include "app/StateAutosave.h"
#include "params/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>

namespace
{
// The parameter is the signal number, so the same body runs once for SIGINT and once for SIGTERM.
class QuitSignalsTest : public ::testing::TestWithParam<int>
{
};

TEST_P (QuitSignalsTest, ASignalBecomesOneCallOnTheMessageThread)
{
    int calls = 0;
    xelo::QuitSignals signals ([&] { ++calls; });
    // Called by hand in place of the timer. With no signal raised yet, a look must not produce a
    // call.
    signals.timerCallback();
    EXPECT_EQ (calls, 0);

    // The process lives on: only the flag is raised, and nothing happens before the timer looks.
    std::raise (GetParam());
    // raise returns only after the handler has run, so a count still at zero shows that the
    // handler itself does not make the call.
    EXPECT_EQ (calls, 0);
    signals.timerCallback();
    EXPECT_EQ (calls, 1);
    // A second look finds the flag already taken: one signal gives one call, however often the
    // timer fires afterwards.
    signals.timerCallback();
    EXPECT_EQ (calls, 1);
}

// The lambda supplies the suffix of each test name, which GoogleTest wants made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P (Signals, QuitSignalsTest, ::testing::Values (SIGINT, SIGTERM),
                          [] (const auto& info) { return info.param == SIGINT ? "Interrupt" : "Terminate"; });

TEST (QuitSignals, PutsThePreviousHandlersBack)
{
    struct sigaction before[2] {}, after[2] {};
    // With a null new action, sigaction only reads the current one, so taking these snapshots
    // changes nothing.
    sigaction (SIGINT, nullptr, &before[0]);
    sigaction (SIGTERM, nullptr, &before[1]);
    {
        // The inner scope ends the object's life before the second pair of snapshots, so these see
        // what its destructor restored.
        xelo::QuitSignals signals ([] {});
        struct sigaction during {};
        sigaction (SIGTERM, nullptr, &during);
        // Without this check the test would also pass if no handler had ever been installed.
        EXPECT_NE (during.sa_handler, before[1].sa_handler);
    }
    sigaction (SIGINT, nullptr, &after[0]);
    sigaction (SIGTERM, nullptr, &after[1]);
    EXPECT_EQ (after[0].sa_handler, before[0].sa_handler);
    EXPECT_EQ (after[1].sa_handler, before[1].sa_handler);
}

// A settings file written by an earlier build, or by the framework's own standalone, still loads.
TEST (SettingsFile, WritesTheFrameworksLayout)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Layout.settings");
    // Quotes, an ampersand and spaces: characters that must survive escaping in an XML attribute
    // and come back unchanged.
    const juce::String path = "/tmp/a \"saved\" state & more.state";
    {
        xelo::SettingsFile settings (file);
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        settings.setValue ("audioSetup", &setup);
        settings.setValue ("lastStateFile", path);
        ASSERT_TRUE (settings.writeIfNeeded());
    }

    // First the raw XML: the element must sit as a child of the entry named audioSetup, not as
    // escaped text in an attribute.
    const auto document = juce::parseXML (file);
    ASSERT_NE (document, nullptr);
    const auto* audioSetup = document->getChildByAttribute ("name", "audioSetup");
    ASSERT_NE (audioSetup, nullptr);
    EXPECT_NE (audioSetup->getChildByName ("DEVICESETUP"), nullptr);

    // Then the same file through JUCE's own PropertiesFile, which must give back both the plain
    // string and the nested element.
    juce::PropertiesFile framework (file, juce::PropertiesFile::Options());
    EXPECT_EQ (framework.getValue ("lastStateFile"), path);
    const auto setupRead = framework.getXmlValue ("audioSetup");
    ASSERT_NE (setupRead, nullptr);
    EXPECT_EQ (setupRead->getStringAttribute ("deviceType"), "JACK");
    file.deleteFile();
}

TEST (SettingsFile, TemporariesLeftByACutWriteAreRemovedWhenOpened)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("leftovers");
    folder.createDirectory();
    const auto settings = folder.getChildFile ("Torlyn Mastering.settings");
    // Names to be removed: the settings file's base name, "_temp", one or more hex digits (one,
    // eight and nine here), then the same extension.
    const char* const leftovers[] = { "Torlyn Mastering_temp1a2b3c4d.settings", "Torlyn Mastering_temp5.settings",
                                      "Torlyn Mastering_tempffffffff2.settings" };
    // Near misses that must stay: the settings file itself, no digits after "_temp", letters that
    // are not hex ("orary"), another extension, and another base name.
    const char* const others[] = { "Torlyn Mastering.settings", "Torlyn Mastering_temp.settings", "Torlyn Mastering_temporary.settings",
                                   "Torlyn Mastering_temp1a2b.txt", "Other_temp1a2b.settings" };
    for (const char* name : leftovers)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("<PROPERTIES/>"));
    for (const char* name : others)
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("<PROPERTIES/>"));

    {
        // Opening is enough to trigger the removal; no value is set and no write is asked for.
        xelo::SettingsFile opened (settings);
    }
    for (const char* name : leftovers)
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
    for (const char* name : others)
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
    folder.deleteRecursively();
}

TEST (StateFile, OnlyARegularFileHoldingAStateLoads)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("state-files");
    folder.deleteRecursively();
    folder.createDirectory();
    auto child = [&] (const char* name) { return folder.getChildFile (name); };

    // The good state carries an output gain of -4, away from the 0 of a new processor, so the gain
    // alone tells whether a load took effect.
    juce::MemoryBlock saved;
    {
        xelo::XeloMasterProcessor source;
        auto* gain = source.parameters.getParameter (xelo::id::outputGain);
        gain->setValueNotifyingHost (gain->convertTo0to1 (-4.0f));
        source.getStateInformation (saved);
    }
    ASSERT_TRUE (child ("good.state").replaceWithData (saved.getData(), saved.getSize()));
    ASSERT_EQ (mkfifo (child ("pipe.state").getFullPathName().toRawUTF8(), 0600), 0);
    child ("folder.state").createDirectory();
    ASSERT_TRUE (child ("empty.state").create());
    juce::MemoryBlock noise (4096);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random (3).fillBitsRandomly (noise.getData(), noise.getSize());
    ASSERT_TRUE (child ("noise.state").replaceWithData (noise.getData(), noise.getSize()));
    ASSERT_TRUE (child ("sound.state").replaceWithText ("RIFF....WAVEfmt "));
    // A state followed by more than a state block can hold: sparse, so it takes no room.
    ASSERT_TRUE (child ("huge.state").replaceWithData (saved.getData(), saved.getSize()));
    // 3 << 30 is 3,221,225,472 bytes, above the 2,147,483,647 an int can hold. The cast comes
    // before the shift because the shift would overflow in int.
    ASSERT_EQ (truncate (child ("huge.state").getFullPathName().toRawUTF8(), (off_t) 3 << 30), 0);

    const juce::String cannotRead = "Couldn't read from the specified file!", notAState = "That file is not a saved state of this app.";
    const struct
    {
        const char* name;
        juce::File file;
        juce::String message;
    } cases[] = {
        { "a FIFO", child ("pipe.state"), cannotRead }, // opening it for reading would wait for a writer
        { "an endless device", juce::File ("/dev/zero"), cannotRead },
        { "a folder", child ("folder.state"), cannotRead },
        { "a missing file", child ("missing.state"), cannotRead },
        { "a file larger than a state block", child ("huge.state"), cannotRead },
        { "an empty file", child ("empty.state"), notAState },
        { "random bytes", child ("noise.state"), notAState },
        { "the start of a WAV", child ("sound.state"), notAState },
        { "a saved state", child ("good.state"), {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case, so a state loaded by one cannot hide a failure in the
        // next.
        xelo::XeloMasterProcessor processor;
        EXPECT_EQ (xelo::loadStateFile (processor, c.file), c.message);
        auto* gain = processor.parameters.getParameter (xelo::id::outputGain);
        // A refused file must leave the gain at its default of 0 as well as return its message; an
        // empty message stands for success and expects -4.
        EXPECT_NEAR (gain->convertFrom0to1 (gain->getValue()), c.message.isEmpty() ? -4.0f : 0.0f, 1.0e-3f);
    }
    folder.deleteRecursively();
}

// The framework's holder with our processor, its settings in a file of the test's HOME as the
// app keeps them, and the autosave over both. What reaches the disk is read back with the
// framework's own reader, as the app reads it at its next start.
class Autosave : public ::testing::Test
{
protected:
    Autosave()
    {
        // No JACK server of anyone else's is joined while the holder looks for devices.
        setenv ("JACK_DEFAULT_SERVER", "torlyn-unit-tests-no-server", 1);

        settingsFile = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Autosave.settings");
        settingsFile.deleteFile();
        settings = std::make_unique<xelo::SettingsFile> (settingsFile);
        // The false leaves ownership of the settings with the fixture, so they have to outlive the
        // holder.
        holder = std::make_unique<juce::StandalonePluginHolder> (settings.get(), false);

        // The autosave counts its interval from its construction, somewhere in between.
        const auto before = juce::Time::getMillisecondCounter();
        autosave = std::make_unique<xelo::StateAutosave> (*holder, *settings);
        const auto after = juce::Time::getMillisecondCounter();
        // If the clock read 1000 before and 1003 after, the autosave began at some point from 1000
        // to 1003. Then 999 plus the interval is too early for any of these starts, and 1003 plus
        // the interval is late enough for any.
        tooEarly = before + xelo::StateAutosave::minimumIntervalMs - 1;
        firstAllowed = after + xelo::StateAutosave::minimumIntervalMs;
    }

    ~Autosave() override
    {
        // Taken down in reverse order of construction, and before the file is deleted, so that
        // none of the three is left to write it again.
        autosave = nullptr;
        holder = nullptr;
        settings = nullptr;
        settingsFile.deleteFile();
    }

    // Looked up on each call, since a reset replaces the holder's processor and a kept reference
    // would dangle. The holder must have a processor at that moment.
    xelo::XeloMasterProcessor& processor() { return *dynamic_cast<xelo::XeloMasterProcessor*> (holder->processor.get()); }

    juce::MemoryBlock liveState()
    {
        juce::MemoryBlock block;
        holder->processor->getStateInformation (block);
        return block;
    }

    // Builds a new reader each time, so the answer comes from the file and not from values held in
    // memory. A missing file or entry gives an empty block.
    juce::MemoryBlock stateOnDisk() const
    {
        juce::PropertiesFile onDisk (settingsFile, juce::PropertiesFile::Options());
        juce::MemoryBlock block;
        block.fromBase64Encoding (onDisk.getValue ("filterState"));
        return block;
    }

    // Takes the value in the parameter's own units and normalises it. The ASSERT returns from this
    // helper alone; the calling test goes on with a failure recorded.
    void setParameter (const juce::String& identifier, float value)
    {
        auto* parameter = processor().parameters.getParameter (identifier);
        ASSERT_NE (parameter, nullptr) << identifier;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // A first write, so that the file holds the live state and the interval starts again.
    juce::uint32 writeBaseline()
    {
        // Needs to be the test's first write. The returned time is the one given to poll, and
        // later times in a test are counted from it.
        EXPECT_TRUE (autosave->poll (firstAllowed));
        return firstAllowed;
    }

    juce::File settingsFile;
    std::unique_ptr<xelo::SettingsFile> settings;
    std::unique_ptr<juce::StandalonePluginHolder> holder;
    std::unique_ptr<xelo::StateAutosave> autosave;
    juce::uint32 tooEarly = 0, firstAllowed = 0;
};

TEST_F (Autosave, AChangeReachesTheDiskOnceTheIntervalHasPassed)
{
    setParameter ("output_gain", -3.0f);

    EXPECT_FALSE (autosave->poll (tooEarly));
    // The constructor deleted the file, so its absence shows that the early poll wrote nothing.
    EXPECT_FALSE (settingsFile.existsAsFile());

    EXPECT_TRUE (autosave->poll (firstAllowed));
    EXPECT_EQ (stateOnDisk(), liveState());
}

TEST_F (Autosave, EveryKindOfChangeIsWritten)
{
    juce::MemoryBlock loaded;
    {
        xelo::XeloMasterProcessor other;
        other.parameters.getParameter ("max_ceiling")->setValueNotifyingHost (0.25f);
        other.getStateInformation (loaded);
    }

    const struct
    {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        { "parameter", [&] { setParameter ("input_gain", 2.5f); } },
        { "module move", [&] { processor().moveModule (xelo::module::defaultOrder[0], 1); } },
        { "program", [&] { processor().setCurrentProgram (3); } },
        { "loaded state", [&] { processor().setStateInformation (loaded.getData(), (int) loaded.getSize()); } },
    };

    // Moves on by one whole interval per change, so each poll is allowed to write and its result
    // depends on the change alone.
    auto now = writeBaseline();
    for (const auto& c : changes)
    {
        const auto written = stateOnDisk();
        c.change();
        // Guards the test itself: a change that left the state as it was would give the poll
        // nothing to write.
        ASSERT_NE (liveState(), written) << c.name;

        now += xelo::StateAutosave::minimumIntervalMs;
        EXPECT_TRUE (autosave->poll (now)) << c.name;
        EXPECT_EQ (stateOnDisk(), liveState()) << c.name;
    }
}

TEST_F (Autosave, WritesAtMostOncePerIntervalAndNeverWhatIsWrittenAlready)
{
    const auto written = writeBaseline();
    const auto interval = (juce::uint32) xelo::StateAutosave::minimumIntervalMs;

    EXPECT_FALSE (autosave->poll (written + interval));
    // Even five intervals later an unchanged state is not written.
    EXPECT_FALSE (autosave->poll (written + 5 * interval));

    setParameter ("output_gain", -1.5f);
    // The same moment as the last idle poll. The write succeeds there, so a poll that writes
    // nothing does not start the interval again.
    const auto secondWrite = written + 5 * interval;
    EXPECT_TRUE (autosave->poll (secondWrite));

    setParameter ("output_gain", -4.5f);
    // Walks through the interval at the polling pace, from the moment of the write up to but not
    // including its end; the pending change must wait throughout.
    for (juce::uint32 t = secondWrite; t < secondWrite + interval; t += xelo::StateAutosave::pollIntervalMs)
        EXPECT_FALSE (autosave->poll (t)) << t - secondWrite;
    EXPECT_TRUE (autosave->poll (secondWrite + interval));
    EXPECT_EQ (stateOnDisk(), liveState());
}

TEST_F (Autosave, FollowsTheProcessorThatAResetPutsInPlace)
{
    // Makes the baseline differ from a new processor's state, so there is something to write after
    // the reset.
    setParameter ("output_gain", -6.0f);
    const auto written = writeBaseline();

    // What the Options menu's "Reset to default state" does with the holder.
    holder->stopPlaying();
    holder->deletePlugin();
    holder->createPlugin();
    holder->startPlaying();

    EXPECT_TRUE (autosave->poll (written + xelo::StateAutosave::minimumIntervalMs));
    EXPECT_EQ (stateOnDisk(), liveState());
}

// A write that cannot finish (here the file size limit cuts it short) leaves the last whole
// file in place, and is tried again at the next interval.
TEST_F (Autosave, AWriteCutShortLeavesTheLastFileWholeAndIsTriedAgain)
{
    const auto written = writeBaseline();
    const auto before = stateOnDisk();
    // The file has to be larger than the limit set below, or the write would fit and nothing would
    // be cut short.
    ASSERT_GT (settingsFile.getSize(), 4096);

    setParameter ("output_gain", -2.0f);
    const auto interval = (juce::uint32) xelo::StateAutosave::minimumIntervalMs;
    {
        struct rlimit normal {};
        getrlimit (RLIMIT_FSIZE, &normal);
        // SIGXFSZ ends the process by default. Ignored, it lets the write past the limit fail with
        // an error instead.
        auto* previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        struct rlimit small = normal;
        // Lowers the soft limit and keeps the hard one, so the process may raise it again
        // afterwards.
        small.rlim_cur = 4096;
        setrlimit (RLIMIT_FSIZE, &small);

        // The result is kept and checked after the limit is lifted, because the limit holds for
        // every file the process writes, a redirected test log included.
        const bool wrote = autosave->poll (written + interval);

        setrlimit (RLIMIT_FSIZE, &normal);
        std::signal (SIGXFSZ, previousHandler);
        EXPECT_FALSE (wrote);
    }
    EXPECT_EQ (stateOnDisk(), before);
    // One file in the folder means that the failed write left no temporary behind. It also relies
    // on the other tests here clearing up theirs.
    EXPECT_EQ (settingsFile.getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 1);

    // The failed attempt counts for the interval too: one millisecond later is refused, and a
    // whole interval later the write goes through.
    EXPECT_FALSE (autosave->poll (written + interval + 1));
    EXPECT_TRUE (autosave->poll (written + 2 * interval));
    EXPECT_EQ (stateOnDisk(), liveState());
}

// The holder's "Mute audio input" reaches the assistant, whose waiting message then says where
// to unmute; a processor that a reset builds anew learns it too.
TEST_F (Autosave, TheAssistantLearnsWhetherTheInputIsMuted)
{
    xelo::InputMuteFollower follower (*holder);
    auto waitingMessage = [this] {
        processor().startListening (0);
        processor().timerCallback(); // the input is silent: the gate holds
        const auto message = processor().assistantMessage;
        // Ends the listening, so that the next call starts afresh with a message of its own.
        processor().cancelAssistant();
        return message;
    };

    holder->getMuteInputValue().setValue (true);
    follower.poll();
    EXPECT_TRUE (processor().inputMuted.load());
    const auto muted = waitingMessage();
    EXPECT_TRUE (muted.contains ("input is muted")) << muted;
    EXPECT_TRUE (muted.contains ("\"Mute audio input\" in Options > Audio/MIDI Settings")) << muted;

    holder->stopPlaying();
    holder->deletePlugin();
    holder->createPlugin();
    holder->startPlaying();
    follower.poll();
    // The mute value did not change across the reset, so the follower must pass it on to the new
    // processor and not just react to changes.
    EXPECT_TRUE (processor().inputMuted.load());

    holder->getMuteInputValue().setValue (false);
    follower.poll();
    EXPECT_FALSE (processor().inputMuted.load());
    EXPECT_EQ (waitingMessage(), "Waiting for audio... start playback.");
}
} // namespace
