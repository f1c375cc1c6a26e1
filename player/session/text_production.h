// A production given as text (.toml): built into a compiled sequence file
// (the pictures embedded from where the text lists them, else beside it) so
// that it loads and plays as any other sequence file.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "player/sequence/text/sequence_text.h"

class TPluginManager;
class TSequence;

// A folder of its own, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder() = default;
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    // Makes the folder (once); empty when it cannot.
    std::filesystem::path Make();

private:
    std::filesystem::path path_;
};

// Where a build's messages go (one line each, without a line end).
using BuildMessages = std::function<void(const std::string& line)>;

// True for a name ending in ".toml" (any case).
bool IsTextSequence(const std::string& path);

// Reads a text sequence into a fresh sequence; false after a message naming
// the file, line and field.
bool ReadTextSequenceFile(const std::filesystem::path& in, TPluginManager* manager,
                          TSequence* sequence, SequenceTextFiles* files, const BuildMessages& say);

// Writes the sequence file (.cws, or .cwk with the pictures embedded) that a
// text sequence describes: the pictures from where the text lists them, else
// beside it (or in pictureDir). A missing picture refuses the build when
// required, else it is left out with a message. Save's questions are
// answered (the output is replaced) and its notices are messages.
bool BuildSequenceFromText(const std::filesystem::path& in, const std::filesystem::path& out,
                           TPluginManager* manager, const std::string& pictureDir,
                           bool picturesRequired, const BuildMessages& say);

// The sequence file to read for path: path itself, or for a text the
// compiled file it builds into (in temp). Empty after a message.
std::string CompiledSequenceFile(const std::string& path, TPluginManager* manager,
                                 TemporaryFolder* temp, const BuildMessages& say);
