// cwtool build IN.toml OUT.cws|OUT.cwk: a sequence file from its text form,
// written by the sequence's own Save (the compiled form embeds the pictures).
// Refused text leaves no output behind.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/ui/message_box.h"
#include "player/sequence/sequence.h"
#include "player/sequence/text/sequence_text.h"
#include "tools/cwtool/command.h"
#include "tools/cwtool/tool_sequence.h"

namespace {

namespace fs = std::filesystem;

// Save's boxes on standard error; the output named on the command line may
// be replaced.
class BuildMessageBoxes : public MessageBoxes {
public:
    int Show(const std::string& text, const std::string& caption, int style) override {
        if ((style & MB_YESNO) && text == "File already exists. Overwrite?") return IDYES;
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return (style & MB_YESNO) ? IDNO : IDOK;
    }
};

std::string LowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool IsReadableFile(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    std::ifstream probe(path, std::ios::binary);
    return static_cast<bool>(probe);
}

int RunBuild(const CommandArgs& arguments) {
    CommandArgs args = arguments;
    std::string plugins;
    std::string pictureDir;
    TakeOption(args, "--plugins", &plugins);
    TakeOption(args, "--pictures", &pictureDir);
    if (args.size() != 2) {
        std::fprintf(stderr,
                     "usage: cwtool build IN.toml OUT.cws|OUT.cwk [--plugins DIR] "
                     "[--pictures DIR]\n");
        return 2;
    }
    const fs::path in = args[0];
    const fs::path out = args[1];
    const std::string extension = LowerExtension(out);
    if (extension != ".cws" && extension != ".cwk" && extension != ".cwc") {
        std::fprintf(stderr, "cwtool build: %s: the output must end in .cws or .cwk\n",
                     out.c_str());
        return 2;
    }
    const bool compiled = extension != ".cws";
    std::ifstream file(in, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
        std::fprintf(stderr, "cwtool build: cannot read %s\n", in.c_str());
        return 1;
    }

    BuildMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    auto manager = ScanToolPlugins(plugins);
    TSequence sequence;
    for (int i = 0; i < 4; ++i) sequence.AppendTrack();
    SequenceTextFiles files;
    std::string error;
    if (!ReadSequenceText(text.str(), in.string(), manager.get(), &sequence, &files, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    // Where every embedded picture is read from: as listed, else beside the
    // text (or in --pictures).
    const fs::path base = in.parent_path();
    std::map<std::string, fs::path> sources;
    for (const TextPicture& picture : files.pictures) {
        if (picture.file.empty()) continue;
        const fs::path listed = picture.file;
        sources[picture.name] = listed.is_absolute() ? listed : base / listed;
    }
    auto resolve = [&](const std::string& name) -> fs::path {
        if (auto found = sources.find(name); found != sources.end()) return found->second;
        const fs::path named = name;
        if (named.is_absolute()) return named;
        if (!pictureDir.empty() && IsReadableFile(fs::path(pictureDir) / named))
            return fs::path(pictureDir) / named;
        return base / named;
    };
    if (compiled) {
        for (const PictureUse& use : files.uses) {
            const fs::path source = resolve(use.name);
            if (!IsReadableFile(source)) {
                std::fprintf(stderr, "%s:%lld: %s: the picture \"%s\" is missing (%s)\n",
                             in.c_str(), static_cast<long long>(use.line), use.field.c_str(),
                             use.name.c_str(), source.c_str());
                return 1;
            }
        }
    }
    sequence.picturePath = [&](const std::string& name) { return resolve(name).string(); };
    const int32_t saved = sequence.Save(out.c_str());
    if (saved != 1) {
        std::fprintf(stderr, "cwtool build: %s was not written\n", out.c_str());
        return 1;
    }
    return 0;
}

const CommandRegistration registration("build",
                                       "IN.toml OUT.cws|OUT.cwk [--plugins DIR] [--pictures DIR]",
                                       RunBuild);

}  // namespace
