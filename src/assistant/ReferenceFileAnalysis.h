#pragma once

#include "assistant/BandLevels.h"
#include "processor/meters/LoudnessMeter.h"

#include <array>
#include <vector>

namespace xelo
{
// The analysis of a reference file, fed the file's audio in order, in pieces of any length, at
// the file's rate. Its loudness is the integrated loudness of everything it was given (BS.1770,
// the figure other meters show). Its balance is that of its loudest passage, the kind of passage
// a capture or the track's own analysis hears, so that an intro, a breakdown or an outro never
// counts as tone: the analysis frames whose middle lies in the loudest passageSeconds of the file
// (the whole file when it is shorter). It keeps the band energies of each frame and the energy
// of each 100 ms loudness block, never the audio: about 1.5 kB per second of the file.
class ReferenceFileAnalysis
{
public:
    static constexpr double passageSeconds = 10.0;

    explicit ReferenceFileAnalysis (double sampleRate);

    void process (const float* left, const float* right, int n);

    struct Result
    {
        bands::Levels levels {};                       // of the loudest passage
        float integratedLufs = LoudnessMeter::noValue; // of everything given
        int frames = 0;                                // judged; 0 when no frame was complete
    };
    Result finish();

    // The first of `length` consecutive blocks with the largest energy in all (the earliest of
    // equals); 0 when there are no more blocks than that.
    static size_t loudestStretch (const std::vector<float>& blockEnergies, size_t length) noexcept;

private:
    void analyseFrame();

    double rate;
    int frameLength, hop;
    LoudnessMeter meter;
    bands::Analyzer analyzer;
    std::vector<float> mono; // the frame being filled
    int filled = 0;
    std::vector<std::array<float, bands::bandCount>> frameEnergies;
    std::vector<float> blockEnergies;
};
}
