// cwtool build IN.toml OUT.cws|OUT.cwk: a sequence file from its text form,
// written by the sequence's own Save (the compiled form embeds the pictures).
// Refused text leaves no output behind.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/cwtool/command.h"
#include "tools/cwtool/tool_sequence.h"

namespace {

namespace fs = std::filesystem;

// Lowercases byte by byte so OUT.CWK matches too; the unsigned char cast keeps tolower defined for
// bytes above 127.
std::string LowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Options are taken out first so they may stand anywhere; what remains must be exactly input and
// output. Exit codes are 2 for usage, 1 when nothing was written, 0 on success.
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
    // Without --plugins the directory string stays empty.
    auto manager = ScanToolPlugins(plugins);
    if (!BuildFromText(in, out, manager.get(), pictureDir, true)) {
        std::fprintf(stderr, "cwtool build: %s was not written\n", out.c_str());
        return 1;
    }
    return 0;
}

// A namespace-scope object, so the command is registered when the program starts, before main
// runs.
const CommandRegistration registration("build",
                                       "IN.toml OUT.cws|OUT.cwk [--plugins DIR] [--pictures DIR]",
                                       RunBuild);

}  // namespace
