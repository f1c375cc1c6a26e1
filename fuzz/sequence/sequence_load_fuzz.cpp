// A whole sequence load, with plug-ins that match stored effects.
#include "fuzz_support.h"
#include "player/sequence/sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietBoxes quiet;
    SetMessageBoxes(&quiet);
    const std::string path = WriteInput(data, size);
    TSequence sequence;
    // Four empty tracks exist before Load.
    for (int i = 0; i < 4; ++i) sequence.AppendTrack();
    sequence.Load(path.c_str(), &KnownPlugins());
    // The start, the end and a lookup at time 100 on each track run over the loaded effects; their
    // results are dropped.
    sequence.StartPosition();
    sequence.EndPosition();
    for (TTrack* t = sequence.firstTrack; t; t = t->next) t->EffectAt(100);
    return 0;
}
