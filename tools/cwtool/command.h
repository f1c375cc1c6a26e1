// cwtool sub-commands register themselves here.
#pragma once

#include <string>
#include <vector>

using CommandArgs = std::vector<std::string>;
using CommandFunction = int (*)(const CommandArgs& args);

struct CommandRegistration {
    CommandRegistration(const char* name, const char* usage, CommandFunction run);
};

// Finds "--name VALUE" in args, removes both and returns the value; false
// when the option is absent.
bool TakeOption(CommandArgs& args, const std::string& name, std::string* value);
// Removes a flag "--name"; true when it was there.
bool TakeFlag(CommandArgs& args, const std::string& name);
