#include "ProcessorTestSupport.h"

#include <dlfcn.h>
#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <new>

// glibc's own allocator, under the names it exports for replacements like these.
extern "C"
{
void* __libc_malloc (std::size_t) noexcept;
void* __libc_calloc (std::size_t, std::size_t) noexcept;
void* __libc_realloc (void*, std::size_t) noexcept;
void* __libc_memalign (std::size_t, std::size_t) noexcept;
void* __libc_valloc (std::size_t) noexcept;
void* __libc_pvalloc (std::size_t) noexcept;
void __libc_free (void*) noexcept;
}

// Counts what the audio thread must never do while a block runs: take memory from the heap,
// give it back, or wait on a mutex. Every way into the heap is replaced in this binary (the
// operators and the C functions), and counted only on a thread that has raised the flag. A
// thrown exception takes its object from malloc, so a throw is counted as an allocation too.
namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;
thread_local int frees = 0;
thread_local int locks = 0;

void* countedAllocation (void* p) noexcept
{
    if (counting)
        ++allocations;
    return p;
}

void countedFree (void* p) noexcept
{
    if (p != nullptr && counting)
        ++frees;
    __libc_free (p);
}

void* allocateOrThrow (std::size_t size)
{
    if (void* p = countedAllocation (__libc_malloc (size == 0 ? 1 : size)))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (void* p = countedAllocation (__libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size)))
        return p;
    throw std::bad_alloc();
}

struct Counts
{
    int allocations = 0, frees = 0, locks = 0;
    int total() const { return allocations + frees + locks; }
};

std::ostream& operator<< (std::ostream& stream, const Counts& counts)
{
    return stream << counts.allocations << " allocations, " << counts.frees << " frees, " << counts.locks
                  << " mutex locks";
}
}

extern "C"
{

void* malloc (std::size_t size) noexcept { return countedAllocation (__libc_malloc (size)); }
void* calloc (std::size_t count, std::size_t size) noexcept { return countedAllocation (__libc_calloc (count, size)); }
void* realloc (void* p, std::size_t size) noexcept { return countedAllocation (__libc_realloc (p, size)); }
void* memalign (std::size_t alignment, std::size_t size) noexcept { return countedAllocation (__libc_memalign (alignment, size)); }
void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept { return memalign (alignment, size); }
void* valloc (std::size_t size) noexcept { return countedAllocation (__libc_valloc (size)); }
void* pvalloc (std::size_t size) noexcept { return countedAllocation (__libc_pvalloc (size)); }
void free (void* p) noexcept { countedFree (p); }

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    void* p = countedAllocation (__libc_memalign (alignment, size));
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    using Lock = int (*) (pthread_mutex_t*);
    static const auto real = (Lock) dlsym (RTLD_NEXT, "pthread_mutex_lock");
    if (counting)
        ++locks;
    return real (mutex);
}
}

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation (__libc_malloc (size == 0 ? 1 : size)); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation (__libc_malloc (size == 0 ? 1 : size)); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void operator delete (void* p) noexcept { countedFree (p); }
void operator delete[] (void* p) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete (void* p, std::align_val_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { countedFree (p); }

using xelo::XeloMasterProcessor;
using namespace xelo::test;

namespace
{
// Runs blocks of noise, counting only inside processBlock; `between` runs before each block,
// outside the count, with the block's index (for requests that the editor would make).
template <typename Between>
Counts countWhileProcessing (XeloMasterProcessor& processor, int blocks, int blockSize, Between&& between)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (9);
    Counts counts;
    for (int b = 0; b < blocks; ++b)
    {
        between (b);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.7f * (random.nextFloat() - 0.5f));
        allocations = frees = locks = 0;
        counting = true;
        processor.processBlock (buffer, midi);
        counting = false;
        counts.allocations += allocations;
        counts.frees += frees;
        counts.locks += locks;
    }
    return counts;
}

Counts countWhileProcessing (XeloMasterProcessor& processor, int blocks, int blockSize)
{
    return countWhileProcessing (processor, blocks, blockSize, [] (int) {});
}

void loadReference (XeloMasterProcessor& processor, double fileRate)
{
    processor.referenceAudio.setSize (2, 48000);
    for (int i = 0; i < 48000; ++i)
        processor.referenceAudio.setSample (i % 2, i, 0.25f);
    processor.referenceFileRate = fileRate;
    processor.rebuildReferencePlayback();
}
}

TEST (RealtimeSafety, TheHooksSeeWhatTheyCount)
{
    // Without this the other tests could pass because nothing was ever counted.
    counting = true;
    allocations = frees = locks = 0;
    auto* block = new std::vector<float> (100);
    delete block;
    void* raw = std::malloc (16);
    std::free (raw);
    {
        std::mutex mutex;
        const std::lock_guard<std::mutex> hold (mutex);
    }
    {
        juce::CriticalSection section;
        const juce::ScopedLock hold (section);
    }
    counting = false;
    EXPECT_EQ (allocations, 3);
    EXPECT_EQ (frees, 3);
    EXPECT_EQ (locks, 2);
}

TEST (RealtimeSafety, EveryModuleInEveryChannelAndMaximizerModeProcessesWithoutHeapOrLock)
{
    XeloMasterProcessor processor;
    switchEveryModuleOn (processor);
    setParameter (processor, "dither_on", 1.0f);
    setParameter (processor, "dither_shape", 1.0f);
    processor.prepareToPlay (48000.0, 512);
    loadReference (processor, 44100.0);

    EXPECT_EQ (countWhileProcessing (processor, 50, 512).total(), 0) << countWhileProcessing (processor, 1, 512);

    for (int channelMode = 0; channelMode < 3; ++channelMode)
        for (int maximizerMode = 0; maximizerMode < 6; ++maximizerMode)
        {
            // A new mode, a new detector quality and moved filters, all taken up inside the count;
            // the crossover edges glide through the blocks counted.
            setEveryChannelMode (processor, channelMode);
            setParameter (processor, "max_mode", (float) maximizerMode);
            setParameter (processor, "max_quality", (float) (maximizerMode % 3));
            setParameter (processor, "dyn_xover1", 100.0f + 40.0f * (float) maximizerMode);
            setParameter (processor, "tr_xover2", 16000.0f / (float) (1 + maximizerMode));
            setParameter (processor, "exc_xover1", 2000.0f / (float) (1 + maximizerMode));
            setParameter (processor, "img_xover2", 500.0f * (float) (1 + maximizerMode));
            setParameter (processor, "le_freq", 60.0f + 30.0f * (float) maximizerMode);
            setParameter (processor, "eq3_gain", (float) maximizerMode - 2.0f);
            setParameter (processor, "tape_speed", (float) (maximizerMode % 3));
            setParameter (processor, "vc_mode", (float) (maximizerMode % 3));
            setParameter (processor, "eq2_type", (float) maximizerMode);
            setParameter (processor, "exc1_mode", (float) (maximizerMode % 4));
            setParameter (processor, "clip_soft", 20.0f * (float) maximizerMode);
            const auto counts = countWhileProcessing (processor, 12, 512);
            EXPECT_EQ (counts.total(), 0) << "channel mode " << channelMode << ", Maximizer mode " << maximizerMode
                                          << ": " << counts;
        }
}

TEST (RealtimeSafety, SwitchingListeningAidsDuringTheRunTakesNothingFromTheHeap)
{
    XeloMasterProcessor processor;
    switchEveryModuleOn (processor);
    processor.prepareToPlay (44100.0, 1000);
    loadReference (processor, 48000.0);
    processor.resonanceListen.store (true);

    // Every few blocks the editor changes the source, the level match, the preview and seeks.
    const auto counts = countWhileProcessing (processor, 120, 1000, [&] (int b)
    {
        processor.monitorSource.store ((b / 5) % 3);
        processor.levelMatch.store ((b / 7) % 2 == 1);
        processor.streamingService.store ((b / 11) % 7);
        if (b % 13 == 0)
            processor.referenceSeek.store ((float) (b % 10) * 0.1f);
        if (b % 17 == 0)
        {
            processor.inputMeter.requestReset();
            processor.outputMeter.requestReset();
        }
        if (b == 60)
            setParameter (processor, "input_gain", 3.0f);
    });
    EXPECT_EQ (counts.total(), 0) << counts;

    // Odd device blocks: sub-blocks of every length, the original heard.
    processor.monitorSource.store (1);
    EXPECT_EQ (countWhileProcessing (processor, 20, 37).total(), 0);
    EXPECT_EQ (countWhileProcessing (processor, 3, 2500).total(), 0);
}

TEST (RealtimeSafety, BusyHandOverLocksNeverHoldUpTheAudioThread)
{
    XeloMasterProcessor processor;
    switchEveryModuleOn (processor);
    processor.prepareToPlay (48000.0, 512);
    loadReference (processor, 48000.0);
    processor.monitorSource.store (2);
    countWhileProcessing (processor, 4, 512);

    // The message thread is in the middle of a hand-over of the Match EQ gains and of a swap
    // of the reference copy: the audio thread must go on without them.
    std::array<float, xelo::MatchEq::numSections> curve {};
    curve.fill (4.0f);
    processor.matchEq.handOver (curve);
    processor.matchEq.lock.enter();
    processor.playbackLock.enter();
    processor.referenceSeek.store (0.5f);

    auto audio = std::async (std::launch::async, [&] { return countWhileProcessing (processor, 40, 512); });
    const bool finished = audio.wait_for (std::chrono::seconds (20)) == std::future_status::ready;

    processor.playbackLock.exit();
    processor.matchEq.lock.exit();
    EXPECT_TRUE (finished) << "the audio thread waited for a lock";
    EXPECT_EQ (audio.get().total(), 0);
    EXPECT_FLOAT_EQ (processor.referenceSeek.load(), 0.5f); // the seek waits for the lock
}

TEST (RealtimeSafety, NonFiniteParameterValuesNeverReachTheSound)
{
    // A host or a bad state could leave a raw value that is not a number.
    XeloMasterProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            processor.parameters.getRawParameterValue (ranged->getParameterID())
                ->store (std::numeric_limits<float>::quiet_NaN());

    bool finite = true;
    juce::Random random (6);
    run (processor, 44100, 512, [&] (int, int) { return 0.5f * (random.nextFloat() - 0.5f); },
         [&] (int, float l, float r) { finite = finite && std::isfinite (l) && std::isfinite (r); });
    EXPECT_TRUE (finite);
}

TEST (RealtimeSafety, AnAssistantRunSetsTheChainWithoutHeapOrLockOnTheAudioThread)
{
    XeloMasterProcessor processor;
    setParameter (processor, "match_on", 1.0f);
    processor.prepareToPlay (48000.0, 480);

    // A reference to match, then the track learned (new Match EQ gains), then a Listen run that
    // sets the chain and moves the limiter pass by pass. The timer ticks after every 50 ms of audio.
    for (int band = 0; band < 30; ++band)
        processor.matchReference[band] = -30.0f - (float) band * 0.5f;
    processor.hasMatchReference = true;
    auto tickEveryFifthBlock = [&] (int b)
    {
        if (b > 0 && b % 5 == 0)
            processor.timerCallback();
    };

    processor.startTrackLearning();
    EXPECT_EQ (countWhileProcessing (processor, 5 * 170, 480, tickEveryFifthBlock).total(), 0);
    ASSERT_EQ (processor.assistantState, 5);

    processor.startListening (1);
    const auto counts = countWhileProcessing (processor, 5 * 700, 480, tickEveryFifthBlock);
    EXPECT_EQ (counts.total(), 0) << counts;
    EXPECT_EQ (processor.assistantState, 5);
    EXPECT_LT (processor.parameters.getRawParameterValue ("max_threshold")->load(), 0.0f);
}
