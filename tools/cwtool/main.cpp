// cwtool: drives the player's code from the command line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "tools/cwtool/command.h"

namespace {

struct Command {
    const char* usage;
    CommandFunction run;
};

// A function-local static is built on first use, so CommandRegistration objects in other files can
// register during static initialisation whatever order the files are initialised in.
std::map<std::string, Command>& Commands() {
    static std::map<std::string, Command> commands;
    return commands;
}

int Usage() {
    std::fprintf(stderr, "usage: cwtool COMMAND [ARGS]\n");
    // std::map lists the commands in name order.
    for (const auto& [name, command] : Commands())
        std::fprintf(stderr, "  cwtool %s %s\n", name.c_str(), command.usage);
    return 2;
}

}  // namespace

CommandRegistration::CommandRegistration(const char* name, const char* usage, CommandFunction run) {
    // Registering a name that already exists replaces the earlier entry.
    Commands()[name] = {usage, run};
}

// Only the first occurrence that has a following value is taken, and both words are erased. A name
// given as the last argument is left in args and the call returns false.
bool TakeOption(CommandArgs& args, const std::string& name, std::string* value) {
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name) {
            *value = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            return true;
        }
    }
    return false;
}

bool TakeFlag(CommandArgs& args, const std::string& name) {
    const auto it = std::find(args.begin(), args.end(), name);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    // argv[1] picks the command, and the remaining words are passed to it. A missing or unknown
    // command prints usage and returns 2.
    const auto it = Commands().find(argv[1]);
    if (it == Commands().end()) return Usage();
    CommandArgs args(argv + 2, argv + argc);
    return it->second.run(args);
}
