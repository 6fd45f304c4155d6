#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "assistant/BandLevels.h"
#include "assistant/TechnoProfiles.h"
#include "kit/BrennHistory.h"
#include "kit/BrennLink.h"
#include "processor/meters/ActivityMeter.h"
#include "processor/meters/BandAnalyzer.h"
#include "processor/modules/Clipper.h"
#include "processor/dsp/Crossover3.h"
#include "processor/DisplayFeed.h"
#include "processor/modules/EqBandSettings.h"
#include "processor/modules/EqBandState.h"
#include "processor/modules/Exciter.h"
#include "processor/modules/LowEnd.h"
#include "processor/meters/LoudnessMeter.h"
#include "processor/modules/MatchEq.h"
#include "processor/modules/Maximizer.h"
#include "processor/ModuleOrder.h"
#include "processor/modules/MultibandDynamics.h"
#include "processor/ParameterRefs.h"
#include "processor/modules/ResonanceTamer.h"
#include "processor/meters/ScopeBuffer.h"
#include "processor/modules/Tape.h"
#include "processor/modules/Transients.h"
#include "processor/modules/VintageComp.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace xelo
{
class XeloMasterProcessor : public juce::AudioProcessor,
                            public juce::Timer,
                            public juce::AsyncUpdater,
                            public juce::AudioProcessorValueTreeState::Listener
{
public:
    XeloMasterProcessor();
    ~XeloMasterProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // setStateInformation that tells: false, and nothing changed, for a block that is not a state.
    bool restoreState (const void* data, int sizeInBytes);
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The parameter update: the only way parameter values reach the modules.
    void updateDspParameters();
    // The vintage compressor's settings as the parameters hold them now (any thread).
    VintageComp::Settings vintageCompSettings() const noexcept;

    // Module order and chain runner.
    void setModuleOrder (const ModuleOrder& order);
    void moveModule (int id, int direction);
    void runModule (int id, float* left, float* right, int n);

    struct StreamingService
    {
        const char* name;
        float targetLufs;
        bool turnsUp;
    };
    static const std::vector<StreamingService>& streamingServices();

    // Preview gain in dB that a service of the table (1-based row, 0 = none) would apply
    // to a master measured at these values.
    static float streamingPreviewGainDb (int service, float integratedLufs, float shortTermLufs, float truePeak);

    // Assistant targets: rows of the profile table, and one past the last the captured reference.
    TechnoProfile currentTargetProfile() const;
    juce::String getTargetName (int index) const;
    juce::String getTargetDescription (int index) const;

    // Reads, measures and publishes a reference track; empty on success, else the message
    // to show. Blocks the message thread for the whole read.
    juce::String loadReferenceFile (const juce::File& file);
    void rebuildReferencePlayback();
    void removeReference();

    // A captured or loaded reference becomes the captured-reference target and the Match EQ's
    // reference: its balance, its loudness (held to -20..-4 LUFS) and its band levels.
    void storeReferenceAnalysis (const bands::Levels& levels, float integratedLufs);

    // Match EQ: the curve from the two learned spectra, fitted to the module's bells and handed
    // over; zeros unless both are learned.
    void updateMatchCurve();
    void clearMatchLearning();

    // The mastering assistant, on the message thread: a start while it is busy (states 1 to 4)
    // is the caller's cue to cancel instead. The 50 ms timer runs it while the state is 1 to 4.
    void startReferenceCapture();
    void startListening (int targetIndex);
    void startTrackLearning();
    void cancelAssistant();

    // The end of listening: sets the chain from the track's balance and loudness against the
    // target, writes the report and hands over to the loudness passes.
    void finishSourceAnalysis();

    juce::AudioProcessorValueTreeState parameters;

private:
    // Every parameter looked up once, read by the audio thread without allocating.
    ParameterRefs paramRefs;

public:
    // Built after the parameters exist and destroyed before them.
    qv::BrennHistory history { *this };
    qv::BrennLink link { "Torlyn Mastering" };

    static constexpr int eqBandCount = 8;
    // Per band, the signed dynamic change in dB of the largest magnitude since the page took it.
    ActivityMeter eqMovement[eqBandCount];
    double eqSampleRate = 44100.0;
    EqBandState eqBands[eqBandCount];
    EqBandSettings eqSettings[eqBandCount];
    float eqAttack = 0.0f, eqRelease = 0.0f;
    int eqDynamicCounter = 0;

    MultibandDynamics multibandDynamics;
    Maximizer maximizer;
    LowEnd lowEnd;
    Clipper clipper;
    Transients transients;
    Tape tape;
    VintageComp vintageComp;

    ResonanceTamer resonance;
    MatchEq matchEq;

    LoudnessMeter inputMeter, outputMeter; // after the input gain; after the dither
    ScopeBuffer inputScope, outputScope;

    ActivityMeter peakHolds[4]; // input left, input right, output left, output right
    std::atomic<int> monitorSource { 0 }; // 0 master, 1 original, 2 reference
    std::atomic<bool> levelMatch { false };
    std::atomic<float> levelMatchGainDb { 0.0f };
    std::atomic<bool> resonanceListen { false };
    std::atomic<float> referencePosition { 0.0f };
    std::atomic<float> referenceSeek { -1.0f };
    std::atomic<int> streamingService { 0 };
    std::atomic<float> streamingGainDb { 0.0f };

    Exciter exciter;

    double imagerSampleRate = 44100.0;
    Crossover3 imagerCrossover;
    BiquadSection monoBassFilter[2]; // in series: a fourth-order Linkwitz-Riley high-pass on the side
    float imagerWidths[3] { 1.0f, 1.0f, 1.0f }; // low, mid, high; 1 leaves a band as it is
    bool monoBassOn = false;
    float monoBassFreq = -1.0f; // -1: not designed yet

    juce::Random ditherRandom;
    float shapingErrors[2][2] {};

    juce::SmoothedValue<float> inputGainSmoother, outputGainSmoother, driveSmoother, previewSmoother,
        masterSmoother, originalSmoother, referenceSmoother;

    juce::StringArray assistantReport;

    // Written by prepareToPlay, on whichever thread the host prepares; read anywhere.
    std::atomic<double> currentSampleRate { 44100.0 };
    int subBlockSize = 512;
    int currentProgram = 0;
    std::atomic<std::uint64_t> moduleOrder { 0 };

    struct DryRing
    {
        std::vector<float> left, right;
        int writePos = 0;
        int size = 0;
    } dryRing;

    float masterMatchDb = 0.0f, referenceMatchDb = 0.0f;

    // Reference: the file's audio under referenceLock (message thread), the copy at the
    // device rate under playbackLock, which the audio thread only ever tries.
    juce::CriticalSection referenceLock;
    juce::SpinLock playbackLock;
    juce::AudioBuffer<float> referenceAudio;
    juce::AudioBuffer<float> referencePlayback;
    double referenceFileRate = 0.0;
    juce::String referenceName, referencePath, pendingReferencePath;
    std::vector<float> referenceOverview;
    std::atomic<bool> referenceLoaded { false };
    std::atomic<float> referenceLoudness { -100.0f };
    int referencePlayPosition = 0;

    // Assistant.
    int assistantState = 0;
    int assistantTarget = 0;
    float assistantProgress = 0.0f;
    juce::String assistantMessage { "Play the loudest section of your track, then press Listen." };
    // Set by a standalone shell that silences the input device before the processor hears it,
    // so that the assistant can say why it hears nothing; a host never sets it.
    std::atomic<bool> inputMuted { false };
    float assistantSourceLufs = -100.0f;
    bool hasReferenceCurve = false;
    int assistantPass = 0;
    int assistantTicks = 0; // ticks heard in the current capture, listening, learning or pass
    float lastPassThreshold = 0.0f;
    float lastPassLufs = -100.0f;
    float referenceLufs = -9.0f;
    float referenceCurve[10] {};
    bands::Analyzer assistantAnalyzer;
    std::vector<float> analysisLeft, analysisRight;
    float matchReference[30] {}, matchSource[30] {}, matchCurve[30] {};
    bool hasMatchReference = false, hasMatchSource = false;

    // The window's view of the meters, rings and rate above.
    DisplayFeed displayFeed { *this };

private:
    int computeLatency() const;

    // The reference at the device's rate; false when it cannot be held in memory.
    static bool makePlaybackCopy (const juce::AudioBuffer<float>& audio, double fileRate, double deviceRate,
                                  juce::AudioBuffer<float>& copy);
    void swapInPlayback (juce::AudioBuffer<float>& copy);
    // The file of a restored state, opened only when it is a plain file at a full path.
    void loadPendingReference();

    template <typename Module>
    void runSkippable (Module& module, int id, float* left, float* right, int n);
    template <typename Module>
    void runAlwaysOn (Module& module, int id, float* left, float* right, int n);
    void applyDither (float* samples, int n, int channel, float step, bool shaped) noexcept;
    void applyStreamingPreview (float* left, float* right, int n, bool offline);
    void applyMonitoring (float* left, float* right, int n, int writePos, int dryDelay, bool offline, float inputGainDb);

    void beginAssistantRun (int state, const juce::String& message);
    void addAnalysisFrame();
    void finishReferenceCapture();
    void finishTrackLearning();
    void finishLoudnessPass();

    void prepareEqualizer (double sampleRate);
    void processEqualizer (float* left, float* right, int n) noexcept;
    void updateEqualizerDynamics (int band) noexcept;
    void prepareImager (double sampleRate);
    void processImager (float* left, float* right, int n) noexcept;

    // Parameter update: one group per module, in the order updateDspParameters calls them
    // (not the order of the chain).
    void updateEqualizer();
    void updateDynamics();
    void updateExciter();
    void updateImager();
    void updateLowEnd();
    void updateClipper();
    void updateTransients();
    void updateTape();
    void updateVintageComp();
    void updateResonance();
    void updateMatchEq();
    void updateMaximizer();

    // The road runs only once buffers are sized for a real rate.
    bool prepared = false;

    // What the last prepare at a usable rate reported, -1 before one. The asynchronous update
    // reports it again on the message thread, while a host may be preparing on another.
    juce::CriticalSection latencyLock;
    int preparedLatency = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XeloMasterProcessor)
};
}
