/*
 * Turns text (.toml) sequence files into compiled files in a temporary folder.
 * CompiledSequenceFile passes other paths through unchanged. For a text file it makes the folder
 * once and has BuildSequenceFromText read the text into a fresh four-track sequence, resolve and
 * check its pictures, and save the result. While it builds, BuildMessageBoxes is installed through
 * ScopedMessageBoxes, so any box raised during the build becomes a line passed to the
 * BuildMessages callback. TemporaryFolder deletes its folder and everything in it when destroyed.
 */
#include "player/session/text_production.h"

#include <unistd.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/ui/message_box.h"
#include "player/sequence/sequence.h"

namespace fs = std::filesystem;

namespace {

// Save's boxes as messages; the output named may be replaced.
class BuildMessageBoxes : public MessageBoxes {
public:
    explicit BuildMessageBoxes(const BuildMessages& say) : say_(say) {}
    int Show(const std::string& text, const std::string& caption, int style) override {
        // Only this exact overwrite question is answered yes, so a rebuild replaces an earlier
        // output. Every other yes/no question gets no, and other boxes get OK.
        if ((style & MB_YESNO) && text == "File already exists. Overwrite?") return IDYES;
        say_(caption + ": " + text);
        return (style & MB_YESNO) ? IDNO : IDOK;
    }

private:
    // Held by reference: the callback must outlive this object.
    const BuildMessages& say_;
};

bool IsReadableFile(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    // Besides being a regular file, the path must also open for reading.
    std::ifstream probe(path, std::ios::binary);
    return static_cast<bool>(probe);
}

std::string Lower(std::string text) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

TemporaryFolder::~TemporaryFolder() {
    std::error_code error;
    // Removal errors are ignored; nothing can be reported from a destructor.
    if (!path_.empty()) fs::remove_all(path_, error);
}

fs::path TemporaryFolder::Make() {
    // Repeated calls return the same folder.
    if (!path_.empty()) return path_;
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "candlewheel-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place. On failure an empty path is returned, and the next
    // call tries again.
    if (error || !mkdtemp(pattern.data())) return {};
    path_ = pattern;
    return path_;
}

bool IsTextSequence(const std::string& path) {
    // The extension check ignores case: ".TOML" counts as well.
    return Lower(fs::path(path).extension().string()) == ".toml";
}

bool ReadTextSequenceFile(const fs::path& in, TPluginManager* manager, TSequence* sequence,
                          SequenceTextFiles* files, const BuildMessages& say) {
    std::ifstream file(in, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // The stream state is checked after reading, so a file that did not open and a read that
    // failed give the same message.
    if (!file) {
        say("cannot read " + in.string());
        return false;
    }
    std::string error;
    if (!ReadSequenceText(text.str(), in.string(), manager, sequence, files, &error)) {
        say(error);
        return false;
    }
    return true;
}

bool BuildSequenceFromText(const fs::path& in, const fs::path& out, TPluginManager* manager,
                           const std::string& pictureDir, bool picturesRequired,
                           const BuildMessages& say) {
    BuildMessageBoxes boxes(say);
    ScopedMessageBoxes scope(&boxes);
    TSequence sequence;
    for (int i = 0; i < 4; ++i) sequence.AppendTrack();
    SequenceTextFiles files;
    if (!ReadTextSequenceFile(in, manager, &sequence, &files, say)) return false;

    // Where every embedded picture is read from: as listed, else beside the
    // text (or in pictureDir).
    const fs::path base = in.parent_path();
    std::map<std::string, fs::path> sources;
    for (const TextPicture& picture : files.pictures) {
        if (picture.file.empty()) continue;
        const fs::path listed = picture.file;
        // A relative listed path is taken from the text file's folder. A later picture with the
        // same name replaces an earlier one.
        sources[picture.name] = listed.is_absolute() ? listed : base / listed;
    }
    // Lookup order: the listed source first, then an absolute name as it is, then pictureDir when
    // the file is readable there, and otherwise the text file's folder.
    auto resolve = [&](const std::string& name) -> fs::path {
        if (auto found = sources.find(name); found != sources.end()) return found->second;
        const fs::path named = name;
        if (named.is_absolute()) return named;
        if (!pictureDir.empty() && IsReadableFile(fs::path(pictureDir) / named))
            return fs::path(pictureDir) / named;
        return base / named;
    };
    // Plain (.cws) output skips the missing-picture check entirely.
    if (Lower(out.extension().string()) != ".cws") {
        for (const PictureUse& use : files.uses) {
            const fs::path source = resolve(use.name);
            if (IsReadableFile(source)) continue;
            say(in.string() + ":" + std::to_string(use.line) + ": " + use.field +
                ": the picture \"" + use.name + "\" is missing (" + source.string() + ")");
            // When pictures are not required, each missing one is reported and the build goes on.
            if (picturesRequired) return false;
        }
    }
    // The lambda captures resolve by reference, so it is valid only until this function returns;
    // Save uses it before then.
    sequence.picturePath = [&](const std::string& name) { return resolve(name).string(); };
    // Save signals success by returning 1; any other value fails the build.
    return sequence.Save(out.c_str()) == 1;
}

std::string CompiledSequenceFile(const std::string& path, TPluginManager* manager,
                                 TemporaryFolder* temp, const BuildMessages& say) {
    if (!IsTextSequence(path)) return path;
    const fs::path folder = temp->Make();
    if (folder.empty()) {
        say("cannot make a temporary folder for " + path);
        return {};
    }
    // The output takes the text's stem with .cwk, so "shows/Intro.toml" builds to
    // <folder>/Intro.cwk.
    const fs::path built = folder / (fs::path(path).stem().string() + ".cwk");
    // Built with no picture folder and with pictures not required, so missing pictures are
    // reported but do not stop the build.
    if (!BuildSequenceFromText(path, built, manager, std::string(), false, say)) return {};
    return built.string();
}
