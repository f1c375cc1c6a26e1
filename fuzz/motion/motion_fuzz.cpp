// The motion measures of whatever sequence a text gives (rates, ranges,
// scroll factors and sprite keys as a file may hold them): no crash, and
// every finding within its bounds.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ui/message_box.h"
#include "player/images/image_loader.h"
#include "player/motion/display_frames.h"
#include "player/motion/motion_report.h"
#include "player/motion/sequence_inventory.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/sequence.h"
#include "player/sequence/text/sequence_text.h"

namespace {

// Every message is answered IDNO at once, so no run waits for a user.
class QuietBoxes : public MessageBoxes {
public:
    int Show(const std::string&, const std::string&, int) override { return IDNO; }
};

// Built on the first call and kept for the process, so PLUGIN_DIR is scanned once rather than per
// input.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietBoxes quiet;
    SetMessageBoxes(&quiet);
    auto sequence = std::make_unique<TSequence>();
    // Four empty tracks exist before the text is read into the sequence.
    for (int i = 0; i < 4; ++i) sequence->AppendTrack();
    SequenceTextFiles files;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A text the reader rejects ends the run with no checks.
    if (!ReadSequenceText(text, "fuzz.toml", &Plugins(), sequence.get(), &files, &error)) return 0;
    const auto frames = static_cast<int32_t>(DisplayFramesOf(*sequence).size());
    if (frames > kMaxDisplayFrames) std::abort();
    for (const MotionFinding& f : AnalyseMotion(*sequence)) {
        const StepRhythm& r = f.rhythm;
        // Steps must lie in [0, frames); moving at most steps; pauses and uneven steps at most
        // moving; !(speed >= 0) also rejects NaN.
        if (r.steps < 0 || r.steps >= frames || r.moving > r.steps || r.pauses > r.moving ||
            r.unevenSteps > r.moving || !(r.speed >= 0))
            std::abort();
    }
    // The inventory is discarded: it runs only so that a crash would show.
    InventoryOf(*sequence);
    return 0;
}
