// The editor's document on a damaged file: open (with its embedded pictures
// kept), edit, undo and redo, and save in the compiled form.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "editor/document.h"
#include "fuzz/sequence/fuzz_support.h"
#include "player/sequence/sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietBoxes quiet;
    SetMessageBoxes(&quiet);
    const std::string input = WriteInput(data, size);
    const std::string copy = input + ".cwk";
    std::rename(input.c_str(), copy.c_str());
    EditorDocument document(&KnownPlugins(), nullptr, nullptr);
    document.Open(copy);
    TSequence* sequence = document.Sequence();
    document.Change(
        [sequence] { return sequence->InsertEffectAt(100, 10, 0, &KnownPlugins()) == 3; });
    document.Undo();
    document.Redo();
    const std::string saved = input + ".saved.cwk";
    std::remove(saved.c_str());
    document.SaveAs(saved, false);
    return 0;
}
