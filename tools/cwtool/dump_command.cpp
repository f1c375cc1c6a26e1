// cwtool dump FILE [OUT.toml]: a sequence (compiled, plain or text) in its
// text form. With OUT, the pictures a compiled file embeds are written to a
// folder beside it, and the text names them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "player/sequence/block_file.h"
#include "player/sequence/text/sequence_text.h"
#include "tools/cwtool/command.h"
#include "tools/cwtool/tool_sequence.h"

namespace {

namespace fs = std::filesystem;

// A file name for an embedded picture: the part after the last "/" or "\",
// made unique within the folder.
std::string PictureFileName(const std::string& name, std::set<std::string>* taken) {
    const size_t cut = name.find_last_of("/\\");
    std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    for (char& c : base)
        if (c == ':' || static_cast<unsigned char>(c) < 32) c = '_';
    if (base.empty() || base == "." || base == "..") base = "picture";
    std::string candidate = base;
    for (int n = 2; !taken->insert(candidate).second; ++n)
        candidate = std::to_string(n) + "-" + base;
    return candidate;
}

bool WriteEmbedded(TBlockFile* file, const std::string& name, const fs::path& target) {
    FoundData found;
    if (!file->FindData(name.c_str(), &found) || !found.stream || found.dataLength < 0)
        return false;
    std::string bytes(static_cast<size_t>(found.dataLength), '\0');
    if (!bytes.empty() && std::fread(bytes.data(), bytes.size(), 1, found.stream) != 1)
        return false;
    std::ofstream out(target, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

int RunDump(const CommandArgs& arguments) {
    CommandArgs args = arguments;
    std::string plugins;
    TakeOption(args, "--plugins", &plugins);
    if (args.empty() || args.size() > 2) {
        std::fprintf(stderr, "usage: cwtool dump FILE [OUT.toml] [--plugins DIR]\n");
        return 2;
    }
    // A text is read as it is (its comments stay, its pictures are named as
    // it lists them); a sequence file is loaded.
    ToolSequence loaded;
    std::vector<TextPicture> listed;
    if (IsTextSequence(args[0])) {
        loaded.manager = ScanToolPlugins(plugins);
        loaded.sequence = std::make_unique<TSequence>();
        for (int i = 0; i < 4; ++i) loaded.sequence->AppendTrack();
        SequenceTextFiles files;
        if (!ReadToolText(args[0], loaded.manager.get(), loaded.sequence.get(), &files)) return 1;
        listed = files.pictures;
    } else if (!LoadToolSequence(args[0], plugins, &loaded)) {
        return 1;
    }
    TSequence& sequence = *loaded.sequence;

    // The embedded pictures, once each, in file order.
    std::vector<TextPicture> pictures;
    std::set<std::string> names;
    if (sequence.blockFile) {
        for (TBlock* b = sequence.blockFile->firstBlock; b; b = b->next) {
            if (b->kind != kDataBlock) continue;
            const std::string name = static_cast<TDataBlock*>(b)->name;
            if (names.insert(name).second) pictures.push_back({name, {}, 0});
        }
    }
    if (args.size() == 1) {
        pictures.insert(pictures.begin(), listed.begin(), listed.end());
        std::fputs(WriteSequenceText(sequence, pictures).c_str(), stdout);
        return 0;
    }
    const fs::path out = args[1];
    if (!pictures.empty()) {
        const fs::path folderName = out.stem().string() + ".pictures";
        const fs::path folder = out.parent_path() / folderName;
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "cwtool dump: cannot make %s: %s\n", folder.c_str(),
                         error.message().c_str());
            return 1;
        }
        std::set<std::string> taken;
        for (TextPicture& picture : pictures) {
            const std::string file = PictureFileName(picture.name, &taken);
            if (!WriteEmbedded(sequence.blockFile, picture.name, folder / file)) {
                std::fprintf(stderr, "cwtool dump: cannot write the picture %s to %s\n",
                             picture.name.c_str(), (folder / file).c_str());
                return 1;
            }
            picture.file = (folderName / file).string();
        }
    }
    pictures.insert(pictures.begin(), listed.begin(), listed.end());
    std::ofstream text(out, std::ios::binary);
    text << WriteSequenceText(sequence, pictures);
    if (!text.flush()) {
        std::fprintf(stderr, "cwtool dump: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

const CommandRegistration registration("dump", "FILE [OUT.toml] [--plugins DIR]", RunDump);

}  // namespace
