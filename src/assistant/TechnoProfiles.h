#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace xelo
{
// What a finished master of one techno style should measure, and how hard the
// assistant and the presets may drive each module for it.
struct TechnoProfile
{
    juce::String name;
    juce::String tempo;
    juce::String description;
    float targetLufs;  // integrated loudness, LUFS
    float ceilingDb;   // true-peak ceiling, dBTP
    float monoBelowHz; // the imager makes everything below this mono
    // Octave levels in dB at 31.5, 63, 125, 250, 500, 1k, 2k, 4k, 8k and 16k Hz;
    // only the shape counts.
    float curve[10];
    float clipAmount;   // 0 to 3; 0 leaves the clipper off
    float clipSoftness; // %
    float lowEndPunch;  // %
    float lowEndSustain;   // %, signed
    float lowEndHarmonics; // %
    float midWidth;  // imager width of the middle band, %
    float highWidth; // imager width of the high band, %
    float dynamicsRatio; // multiband compressor ratio of the middle band
    float exciterAmount; // exciter amount on the high band, %
    bool vinyl;          // prepares a vinyl cut
};

// The ten target profiles, built on first use and unchanged afterwards. The
// index one past the last row stands for the captured reference.
const std::vector<TechnoProfile>& getTechnoProfiles();

// True for the index of a row; any other index means the captured reference.
bool isProfileRow (int index);
}
