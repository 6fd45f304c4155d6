#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace qv
{
// Announces this plug-in to the maker's other plug-ins on the same computer through a
// small shared XML file, lists the others that are alive, and carries the key and scale
// that linked plug-ins follow together. Message thread only.
class BrennLink : public juce::Timer
{
public:
    struct Member
    {
        juce::String name;
        bool linked = false;
    };

    static constexpr int intervalMs = 500;
    static constexpr juce::int64 expiryMs = 5000;
    // A peer that holds the lock longer than this costs us one exchange, never a frozen window.
    static constexpr int lockWaitMs = 200;
    // The file is written by other processes: what we take from it is bounded.
    static constexpr juce::int64 maxFileBytes = 64 * 1024;
    static constexpr int maxMembers = 64;
    static constexpr int maxNameLength = 64;

    explicit BrennLink (const juce::String& displayName);
    ~BrennLink() override;

    void timerCallback() override;

    // One exchange with the shared file; false when it was skipped because the lock stayed busy.
    bool update (bool leaving);

    static bool isLiveMember (const juce::XmlElement& root, const juce::String& memberId, juce::int64 now);
    static void setChoice (juce::RangedAudioParameter* parameter, int index);

    static juce::String keyName (int k);
    static juce::String scaleName (int s);

    // Tests point the link at their own file and lock; empty means the shared ones.
    static juce::File& fileOverride();
    static juce::String& lockNameOverride();
    static juce::File linkFile();

    juce::String name;
    juce::String id;
    juce::RangedAudioParameter* keyParam = nullptr;
    juce::RangedAudioParameter* scaleParam = nullptr;
    juce::RangedAudioParameter* linkedParam = nullptr;
    int lastKey = -1;
    int lastScale = -1;
    juce::int64 lastStamp = 0;
    std::vector<Member> members;
    int fileKey = -1;
    int fileScale = -1;

private:
    void exchange (const juce::File& file, bool leaving);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrennLink)
};
} // namespace qv
