// The pictures a sequence's effects name that cannot be loaded: what the log
// says after opening, after a picture field changed, and what Check reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TEffect;
class TSequence;

struct PictureProblem {
    int32_t track = 0;  // place of the track, from 0
    int32_t index = 0;  // place of the effect on its track, from 0
    const TEffect* effect = nullptr;
    std::string field;  // the slot's field name ("picture slot N" without one)
    std::string name;
    int32_t result = 0;  // the image loader's result

    // "Track 2, effect 3 (Static Background, 1920 to 3599): picture
    // "x.bmp" cannot be opened."
    std::string Text() const;
};

// Every picture slot of every effect (or of only one effect) that names a
// picture the image loader cannot load, looked up as the effects will: in the
// sequence's block file, then on disk. Each picture is tried once.
std::vector<PictureProblem> FindPictureProblems(const TSequence& sequence,
                                                const TEffect* only = nullptr);
