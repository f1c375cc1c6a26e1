/*
 * Derives the run tree's folders from the program's path by cutting strings alone, and can make
 * the program's folder the working folder. ProgramFolder splits at the last '/' only, while
 * RootPrefix accepts '\\' as well and turns each one after the first character into '/'.
 */
#include "platform/run_tree/run_tree.h"

#include <unistd.h>

namespace run_tree {

namespace {

bool IsSeparator(char ch) {
    return ch == '\\' || ch == '/';
}

// The folder above the program's, with its separator and "/" separators.
std::string RootPrefix(const std::string& path) {
    // Cut the file name and its separator, then the program's folder name.
    size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1])) --end;
    // A bare file name has no folder.
    if (end == 0) return std::string();
    // For "/tree/player/CWPlayer": end stops after "/tree/player/", folder is "/tree/player", cut
    // stops after "/tree/", and the prefix is "/tree/".
    const std::string folder = path.substr(0, end - 1);
    size_t cut = folder.size();
    while (cut > 0 && !IsSeparator(folder[cut - 1])) --cut;
    // "player/CWPlayer" gives the folder "player", which has nothing above it.
    if (cut == 0) return std::string();
    std::string prefix = folder.substr(0, cut);
    for (size_t i = 1; i < prefix.size(); ++i)
        if (prefix[i] == '\\') prefix[i] = '/';
    return prefix;
}

}  // namespace

std::string ProgramFolder(const std::string& programPath) {
    const size_t end = programPath.find_last_of('/');
    return end == std::string::npos ? std::string() : programPath.substr(0, end + 1);
}

std::string PluginDirectoryPrefix(const std::string& programPath) {
    const std::string root = RootPrefix(programPath);
    return root.empty() ? root : root + kPluginFolder + "/";
}

std::string DataDirectoryPrefix(const std::string& programPath) {
    const std::string root = RootPrefix(programPath);
    return root.empty() ? root : root + kDataFolder + "/";
}

bool EnterProgramFolder(const std::string& programPath) {
    const std::string folder = ProgramFolder(programPath);
    return !folder.empty() && chdir(folder.c_str()) == 0;
}

std::string LibraryBesideProgram(const std::string& programPath, const std::string& name) {
    // Any '/' makes the name a path, taken as it stands; a '\\' does not.
    if (name.find('/') != std::string::npos) return name;
    const std::string folder = ProgramFolder(programPath);
    return folder.empty() ? name : folder + name;
}

}  // namespace run_tree
