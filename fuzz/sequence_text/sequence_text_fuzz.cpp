// The text form read with the real plug-ins: whatever the text, no crash;
// text that is taken writes back to text that reads to the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ui/message_box.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/sequence.h"
#include "player/sequence/text/sequence_text.h"

namespace {

// Answers every message box with No at once, so nothing waits for input.
class QuietBoxes : public MessageBoxes {
public:
    int Show(const std::string&, const std::string&, int) override { return IDNO; }
};

// Scans the real plug-ins from PLUGIN_DIR once, with the host's own image loader and filter, and
// keeps them for the whole process.
TPluginManager& Plugins() {
    static TPluginManager* manager = [] {
        auto* m = new TPluginManager();
        m->loadImage = LoadImage;
        m->imageFilter = ImageFilter;
        m->Scan(PLUGIN_DIR, nullptr);
        return m;
    }();
    return *manager;
}

// Both reads start from the same sequence of four empty tracks, so their written text can be
// compared.
std::unique_ptr<TSequence> Fresh() {
    auto sequence = std::make_unique<TSequence>();
    for (int i = 0; i < 4; ++i) sequence->AppendTrack();
    return sequence;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietBoxes quiet;
    SetMessageBoxes(&quiet);
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto sequence = Fresh();
    SequenceTextFiles files;
    std::string error;
    // Text that fails to read ends the run quietly; only accepted text goes on to the round trip.
    if (!ReadSequenceText(text, "fuzz.toml", &Plugins(), sequence.get(), &files, &error)) return 0;
    const std::string written = WriteSequenceText(*sequence, files.pictures);
    auto again = Fresh();
    SequenceTextFiles filesAgain;
    // The written text must read again and then write back to exactly the same text. Anything else
    // prints the error and the text to stderr and aborts.
    if (!ReadSequenceText(written, "again.toml", &Plugins(), again.get(), &filesAgain, &error) ||
        WriteSequenceText(*again, filesAgain.pictures) != written) {
        std::fprintf(stderr, "written text does not read back: %s\n%s\n", error.c_str(),
                     written.c_str());
        std::abort();
    }
    return 0;
}
