// The end-to-end test's own tool: it writes the files the app starts from, reads back what the
// app saved, and, as two clients of a JACK server, plays a signal into the running app's inputs
// while it records the app's outputs.
//
//   SessionProbe settings FILE            settings that choose JACK ("system") and unmute the input
//   SessionProbe remember FILE REFERENCE  settings whose saved state names REFERENCE as its reference file
//   SessionProbe state FILE [ID=VALUE]... a state file: a new processor with these parameter values
//   SessionProbe saved FILE [ID=VALUE]... exit 0 when the state in the settings FILE holds these values
//   SessionProbe wait-app                 until the app's four ports are on the server
//   SessionProbe delay                    the app passes a signal as a pure delay of its latency
//   SessionProbe ceiling DB               a loud signal leaves the app at the ceiling, never above it
//   SessionProbe editor SHOT              where the editor is in a screenshot of the app's window:
//                                         "X Y WIDTH HEIGHT"
//
// Exit code 0: passed; 1: failed (the reason on stderr); 2: wrong use.

#include "EveryModuleOn.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Values = std::vector<std::pair<juce::String, float>>;
using Clock = std::chrono::steady_clock;

// The framework names the app's JACK client after the product.
const char* const appName = JucePlugin_Name;

// Generous, so that a loaded machine never fails a check that would pass a moment later.
constexpr auto patience = std::chrono::seconds (60);

bool report (const juce::String& message)
{
    std::cerr << "SessionProbe: " << message << std::endl;
    return false;
}

int fail (const juce::String& message)
{
    report (message);
    return 1;
}

bool parseValues (const juce::StringArray& args, int from, Values& values)
{
    for (int i = from; i < args.size(); ++i)
    {
        const auto identifier = args[i].upToFirstOccurrenceOf ("=", false, false);
        const auto text = args[i].fromFirstOccurrenceOf ("=", false, false);
        if (identifier.isEmpty() || ! text.containsOnly ("-+.0123456789") || text.isEmpty())
            return false;
        values.push_back ({ identifier, text.getFloatValue() });
    }
    return true;
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1; // written only when asked
    return options;
}

int writeSettings (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::PropertiesFile settings (file, settingsOptions());

    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioInputDeviceName", "system");
    setup.setAttribute ("audioOutputDeviceName", "system");
    settings.setValue ("audioSetup", &setup);
    settings.setValue ("shouldMuteInput", false);

    return settings.save() ? 0 : fail ("cannot write " + file.getFullPathName());
}

int rememberReference (const juce::File& file, const juce::File& reference)
{
    file.getParentDirectory().createDirectory();
    juce::PropertiesFile settings (file, settingsOptions());

    xelo::XeloMasterProcessor processor;
    processor.referencePath = reference.getFullPathName();
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    settings.setValue ("filterState", block.toBase64Encoding());

    return settings.save() ? 0 : fail ("cannot write " + file.getFullPathName());
}

int writeState (const juce::File& file, const Values& values)
{
    xelo::XeloMasterProcessor processor;
    for (const auto& [identifier, value] : values)
        if (! xelo::test::setRealValue (processor, identifier, value))
            return fail ("no parameter " + identifier);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return file.replaceWithData (block.getData(), block.getSize()) ? 0 : fail ("cannot write " + file.getFullPathName());
}

int checkSaved (const juce::File& file, const Values& values)
{
    if (! file.existsAsFile())
        return fail ("no settings file " + file.getFullPathName());

    juce::PropertiesFile settings (file, settingsOptions());
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (settings.getValue ("filterState")) || block.getSize() == 0)
        return fail ("the settings file holds no state");

    xelo::XeloMasterProcessor processor;
    // A block the processor refuses leaves every default: a listed default value still passes,
    // so the caller lists values that differ from the defaults.
    processor.setStateInformation (block.getData(), (int) block.getSize());

    int mismatches = 0;
    for (const auto& [identifier, value] : values)
    {
        auto* parameter = processor.parameters.getParameter (identifier);
        if (parameter == nullptr)
            return fail ("no parameter " + identifier);

        const float expected = parameter->convertFrom0to1 (parameter->convertTo0to1 (value));
        const float stored = parameter->convertFrom0to1 (parameter->getValue());
        if (std::abs (stored - expected) > 1.0e-4f * std::max (1.0f, std::abs (expected)))
        {
            std::cerr << "SessionProbe: " << identifier << " is " << stored << ", not " << expected << std::endl;
            ++mismatches;
        }
    }
    return mismatches == 0 ? 0 : 1;
}

// A client of the server that JACK_DEFAULT_SERVER names, never one that this starts.
jack_client_t* openClient (const char* name)
{
    jack_status_t status {};
    auto* client = jack_client_open (name, JackNoStartServer, &status);
    if (client == nullptr)
        report (juce::String ("cannot join the JACK server as ") + name + " (status " + juce::String ((int) status) + ")");
    return client;
}

bool appPortsPresent (jack_client_t* client)
{
    for (const char* port : { ":in_1", ":in_2", ":out_1", ":out_2" })
        if (jack_port_by_name (client, (juce::String (appName) + port).toRawUTF8()) == nullptr)
            return false;
    return true;
}

int waitForApp()
{
    auto* client = openClient ("probe-watch");
    if (client == nullptr)
        return 1;

    const auto deadline = Clock::now() + patience;
    bool present = appPortsPresent (client);
    while (! present && Clock::now() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        present = appPortsPresent (client);
    }
    jack_client_close (client);
    return present ? 0 : fail ("the app's ports did not appear");
}

// Plays a stereo signal into the app and records its output over the same frames. Player and
// recorder are two clients, so that the graph runs player, app, recorder in every cycle and the
// recording lines up with the signal to the sample. The server freewheels while it runs: every
// client finishes every cycle, so a busy machine slows the run down but never drops a block.
class Loop
{
public:
    Loop (std::vector<float> left, std::vector<float> right, int recordFrames)
    {
        signal[0] = std::move (left);
        signal[1] = std::move (right);
        for (auto& channel : recorded)
            channel.assign ((size_t) recordFrames, 0.0f);
    }

    ~Loop()
    {
        for (auto* client : { player, recorder })
            if (client != nullptr)
                jack_client_close (client);
    }

    bool open()
    {
        player = openClient ("probe-play");
        recorder = openClient ("probe-record");
        if (player == nullptr || recorder == nullptr)
            return false;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto number = juce::String (ch + 1);
            outs[ch] = jack_port_register (player, ("out_" + number).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            ins[ch] = jack_port_register (recorder, ("in_" + number).toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            if (outs[ch] == nullptr || ins[ch] == nullptr)
                return report ("cannot register the probe's ports");
        }

        jack_set_process_callback (player, playCallback, this);
        jack_set_process_callback (recorder, recordCallback, this);
        if (jack_activate (player) != 0 || jack_activate (recorder) != 0)
            return report ("cannot activate the probe");

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto number = juce::String (ch + 1);
            const auto appIn = juce::String (appName) + ":in_" + number;
            const auto appOut = juce::String (appName) + ":out_" + number;
            if (jack_connect (player, jack_port_name (outs[ch]), appIn.toRawUTF8()) != 0
                || jack_connect (recorder, appOut.toRawUTF8(), jack_port_name (ins[ch])) != 0)
                return report ("cannot connect the probe to the app's ports");
        }
        return true;
    }

    double sampleRate() const { return (double) jack_get_sample_rate (player); }
    int blockSize() const { return (int) jack_get_buffer_size (player); }

    bool run()
    {
        if (jack_set_freewheel (player, 1) != 0)
            return report ("cannot make the server freewheel");

        // The new connections are part of the graph once a cycle has run with them.
        const int cyclesBefore = recorderCycles.load();
        const bool settled = waitFor ([&] { return recorderCycles.load() >= cyclesBefore + 2; });
        if (settled)
            go.store (true);
        const bool finished = settled && waitFor ([&] { return done.load(); });

        jack_set_freewheel (player, 0);
        return finished || report ("the recording did not complete");
    }

    std::vector<float> signal[2];
    std::vector<float> recorded[2];

private:
    template <typename Condition>
    static bool waitFor (Condition&& condition)
    {
        const auto deadline = Clock::now() + patience;
        while (! condition())
        {
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return true;
    }

    // Frames from the signal's first frame; negative before it starts.
    long long offset (jack_client_t* client) const
    {
        if (! started.load())
            return -1;
        return (long long) (std::int32_t) (jack_last_frame_time (client) - startFrame.load());
    }

    static int playCallback (jack_nframes_t frames, void* arg)
    {
        auto& loop = *static_cast<Loop*> (arg);
        if (loop.go.load() && ! loop.started.load())
        {
            loop.startFrame.store (jack_last_frame_time (loop.player));
            loop.started.store (true);
        }

        const long long first = loop.offset (loop.player);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (loop.outs[ch], frames));
            const auto& source = loop.signal[ch];
            for (jack_nframes_t i = 0; i < frames; ++i)
            {
                const long long k = first < 0 ? -1 : first + (long long) i;
                out[i] = k >= 0 && k < (long long) source.size() ? source[(size_t) k] : 0.0f;
            }
        }
        return 0;
    }

    static int recordCallback (jack_nframes_t frames, void* arg)
    {
        auto& loop = *static_cast<Loop*> (arg);
        loop.recorderCycles.fetch_add (1);

        const long long first = loop.offset (loop.recorder);
        if (first < 0)
            return 0;

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* in = static_cast<const float*> (jack_port_get_buffer (loop.ins[ch], frames));
            auto& target = loop.recorded[ch];
            for (jack_nframes_t i = 0; i < frames; ++i)
            {
                const long long k = first + (long long) i;
                if (k < (long long) target.size())
                    target[(size_t) k] = in[i];
            }
        }
        if (first + (long long) frames >= (long long) loop.recorded[0].size())
            loop.done.store (true);
        return 0;
    }

    jack_client_t* player = nullptr;
    jack_client_t* recorder = nullptr;
    jack_port_t* outs[2] {};
    jack_port_t* ins[2] {};
    std::atomic<bool> go { false }, started { false }, done { false };
    std::atomic<jack_nframes_t> startFrame { 0 };
    std::atomic<int> recorderCycles { 0 };
};

// What the app reports at the server's rate and block size.
int reportedLatency (double sampleRate, int blockSize)
{
    xelo::XeloMasterProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return processor.getLatencySamples();
}

std::vector<float> noise (int frames, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) frames);
    for (auto& x : samples)
        x = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return samples;
}

int checkDelay()
{
    // Well below the default ceiling, so that the default chain has nothing to do but delay.
    constexpr float amplitude = 0.25f;
    constexpr int signalFrames = 48000;
    constexpr int marginFrames = 4096;
    // The equaliser works in mid and side even with no band in use: the round trip may round
    // the last bit (some 150 dB down). Anything the ear or a meter could tell is far above this.
    constexpr float tolerance = 1.0e-7f;

    // The rate is known only once the probe has joined, so the recording is sized generously.
    Loop loop (noise (signalFrames, amplitude, 1), noise (signalFrames, amplitude, 2), signalFrames + 16384 + marginFrames);
    if (! loop.open())
        return 1;

    const int latency = reportedLatency (loop.sampleRate(), loop.blockSize());
    std::cout << "rate " << loop.sampleRate() << " Hz, block " << loop.blockSize() << ", reported latency " << latency << std::endl;
    if (latency + signalFrames + marginFrames > (int) loop.recorded[0].size())
        return fail ("the latency is longer than the recording");

    if (! loop.run())
        return 1;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& in = loop.signal[ch];
        const auto& out = loop.recorded[ch];
        for (int n = 0; n < (int) out.size(); ++n)
        {
            const int k = n - latency;
            const float expected = k >= 0 && k < (int) in.size() ? in[(size_t) k] : 0.0f;
            if (std::abs (out[(size_t) n] - expected) > tolerance)
            {
                // Where the signal really is tells a wrong latency from a changed signal.
                int foundAt = -1;
                for (int m = 0; m + 8 <= (int) out.size() && foundAt < 0; ++m)
                    if (std::equal (in.begin(), in.begin() + 8, out.begin() + m,
                                    [=] (float a, float b) { return std::abs (a - b) <= tolerance; }))
                        foundAt = m;
                return fail ("channel " + juce::String (ch + 1) + ", frame " + juce::String (n) + ": "
                             + juce::String (out[(size_t) n], 8) + " instead of " + juce::String (expected, 8)
                             + (foundAt >= 0 ? "; the signal starts at frame " + juce::String (foundAt) : juce::String ("; the signal is not there unchanged")));
            }
        }
    }
    std::cout << "the recording is the signal delayed by " << latency << " frames" << std::endl;
    return 0;
}

int checkCeiling (float ceilingDb)
{
    // Low tones whose peaks between samples are their sample peaks, 4 dB below full scale: a
    // chain that does not drive the Maximizer leaves them 3 dB under a -1 dB ceiling.
    constexpr double peak = 0.6309573; // -4 dBFS
    constexpr int frames = 2 * 48000;
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    for (int n = 0; n < frames; ++n)
    {
        const double t = n / 48000.0;
        const double a = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t);
        const double b = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t + 1.0);
        const double c = 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1700.0 * t + 2.0);
        left[(size_t) n] = (float) (peak * (a + b + c));
        right[(size_t) n] = (float) (peak * (a - b + c));
    }

    Loop loop (std::move (left), std::move (right), frames + 16384);
    if (! loop.open() || ! loop.run())
        return 1;

    float loudest = 0.0f;
    for (const auto& channel : loop.recorded)
        for (const float x : channel)
            loudest = std::max (loudest, std::abs (x));

    const float ceiling = std::pow (10.0f, ceilingDb / 20.0f);
    std::cout << "loudest recorded sample " << juce::Decibels::gainToDecibels (loudest) << " dBFS, ceiling " << ceilingDb << " dB" << std::endl;
    if (loudest > ceiling)
        return fail ("a sample went past the ceiling");
    if (loudest < ceiling * std::pow (10.0f, -0.5f / 20.0f))
        return fail ("the output stayed well under the ceiling: the Maximizer is not driven");
    return 0;
}

// The editor found by what it draws: the accent stripe at the foot of its top bar spans its whole
// width, 56 px below its top edge and under a black line, and its lit left edge runs from there
// down to its shaded bottom row. The window's own title bar and borders are not measured.
int findEditor (const juce::File& shot)
{
    const auto image = juce::ImageFileFormat::loadFrom (shot);
    if (! image.isValid())
        return fail ("cannot read the screenshot " + shot.getFullPathName());

    const int w = image.getWidth(), h = image.getHeight();
    auto isStripe = [] (juce::Colour c) { return c.getRed() >= 190 && c.getRed() - c.getBlue() >= 120 && c.getGreen() < c.getRed(); };
    for (int y = 57; y + 2 < h; ++y)
    {
        int start = -1, bestStart = 0, bestLength = 0;
        for (int x = 0; x < w; ++x)
        {
            if (! isStripe (image.getPixelAt (x, y)))
            {
                start = -1;
                continue;
            }
            if (start < 0)
                start = x;
            if (x - start + 1 > bestLength)
            {
                bestStart = start;
                bestLength = x - start + 1;
            }
        }
        // Wider than any lit button.
        if (bestLength < 600 || image.getPixelAt (bestStart + bestLength / 2, y - 1).getBrightness() > 0.25f)
            continue;

        const int top = y - 56;
        int bottom = y + 2;
        while (bottom < h && image.getPixelAt (bestStart, bottom).getBrightness() > 0.9f)
            ++bottom;
        std::cout << bestStart << " " << top << " " << bestLength << " " << bottom - top + 1 << std::endl;
        return 0;
    }
    return fail ("no editor in the screenshot " + shot.getFullPathName());
}

int usage()
{
    std::cerr << "usage: SessionProbe settings FILE | remember FILE REFERENCE | state FILE [ID=VALUE]... | saved FILE [ID=VALUE]..."
                 " | wait-app | delay | ceiling DB"
                 " | editor SHOT"
              << std::endl;
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto command = args[0];
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    Values values;

    if (command == "settings" && args.size() == 2)
        return writeSettings (file);
    if (command == "remember" && args.size() == 3)
        return rememberReference (file, juce::File::getCurrentWorkingDirectory().getChildFile (args[2]));
    if (command == "state" && args.size() >= 2 && parseValues (args, 2, values))
        return writeState (file, values);
    if (command == "saved" && args.size() >= 2 && parseValues (args, 2, values))
        return checkSaved (file, values);
    if (command == "wait-app" && args.size() == 1)
        return waitForApp();
    if (command == "delay" && args.size() == 1)
        return checkDelay();
    if (command == "ceiling" && args.size() == 2)
        return checkCeiling (args[1].getFloatValue());
    if (command == "editor" && args.size() == 2)
        return findEditor (file);
    return usage();
}
