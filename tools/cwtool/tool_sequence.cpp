#include "tools/cwtool/tool_sequence.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/dynlib/dynlib.h"
#include "platform/run_tree/run_tree.h"
#include "platform/ui/message_box.h"
#include "player/images/image_loader.h"

namespace fs = std::filesystem;

namespace {

// Save's boxes on standard error; the output named may be replaced.
class BuildMessageBoxes : public MessageBoxes {
public:
    int Show(const std::string& text, const std::string& caption, int style) override {
        if ((style & MB_YESNO) && text == "File already exists. Overwrite?") return IDYES;
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return (style & MB_YESNO) ? IDNO : IDOK;
    }
};

bool IsReadableFile(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    std::ifstream probe(path, std::ios::binary);
    return static_cast<bool>(probe);
}

}  // namespace

ToolTempFolder::~ToolTempFolder() {
    std::error_code error;
    if (!path_.empty()) fs::remove_all(path_, error);
}

fs::path ToolTempFolder::Make() {
    if (!path_.empty()) return path_;
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "cwtool-XXXXXX").string();
    if (error || !mkdtemp(pattern.data())) return {};
    path_ = pattern;
    return path_;
}

std::unique_ptr<TPluginManager> ScanToolPlugins(const std::string& pluginDir) {
    std::string prefix =
        pluginDir.empty() ? run_tree::PluginDirectoryPrefix(ProgramPath()) : pluginDir;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    auto manager = std::make_unique<TPluginManager>();
    manager->loadImage = LoadImage;
    manager->imageFilter = ImageFilter;
    manager->Scan(prefix, nullptr);
    return manager;
}

bool IsTextSequence(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".toml";
}

bool ReadToolText(const fs::path& in, TPluginManager* manager, TSequence* sequence,
                  SequenceTextFiles* files) {
    std::ifstream file(in, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", in.c_str());
        return false;
    }
    std::string error;
    if (!ReadSequenceText(text.str(), in.string(), manager, sequence, files, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

bool BuildFromText(const fs::path& in, const fs::path& out, TPluginManager* manager,
                   const std::string& pictureDir, bool picturesRequired) {
    BuildMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    TSequence sequence;
    for (int i = 0; i < 4; ++i) sequence.AppendTrack();
    SequenceTextFiles files;
    if (!ReadToolText(in, manager, &sequence, &files)) return false;

    // Where every embedded picture is read from: as listed, else beside the
    // text (or in pictureDir).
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
    std::string extension = out.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".cws") {
        for (const PictureUse& use : files.uses) {
            const fs::path source = resolve(use.name);
            if (IsReadableFile(source)) continue;
            std::fprintf(stderr, "%s:%lld: %s: the picture \"%s\" is missing (%s)\n", in.c_str(),
                         static_cast<long long>(use.line), use.field.c_str(), use.name.c_str(),
                         source.c_str());
            if (picturesRequired) return false;
        }
    }
    sequence.picturePath = [&](const std::string& name) { return resolve(name).string(); };
    return sequence.Save(out.c_str()) == 1;
}

std::string ToolSequenceFile(const std::string& path, TPluginManager* manager,
                             ToolTempFolder* temp) {
    if (!IsTextSequence(path)) return path;
    const fs::path folder = temp->Make();
    if (folder.empty()) {
        std::fprintf(stderr, "cannot make a temporary folder for %s\n", path.c_str());
        return {};
    }
    const fs::path built = folder / (fs::path(path).stem().string() + ".cwk");
    if (!BuildFromText(path, built, manager, std::string(), false)) return {};
    return built.string();
}

bool LoadToolSequence(const std::string& path, const std::string& pluginDir, ToolSequence* out) {
    out->manager = ScanToolPlugins(pluginDir);
    out->file = ToolSequenceFile(path, out->manager.get(), &out->temp);
    if (out->file.empty()) return false;
    out->sequence = std::make_unique<TSequence>();
    for (int i = 0; i < 4; ++i) out->sequence->AppendTrack();
    if (!out->sequence->Load(out->file.c_str(), out->manager.get())) {
        std::fprintf(stderr, "cannot load the sequence %s\n", path.c_str());
        return false;
    }
    return true;
}
