// The run tree: the player's folder holds the programs and the music
// library; the plug-ins and the data sit in folders beside it.
//
//   <root>/player/   CWPlayer, CWEditor, cwtool, audiodec.so
//   <root>/plugins/  *.so
//   <root>/data/     rot.cwk, mirador.mp3 and what they need
//
// Programs run from the player's folder, so the productions name their
// files "../data/...".
#pragma once

#include <string>

namespace run_tree {

inline constexpr const char* kPlayerFolder = "player";
inline constexpr const char* kPluginFolder = "plugins";
inline constexpr const char* kDataFolder = "data";
// The data folder as the productions name it, from the player's folder.
inline constexpr const char* kDataFromProgram = "../data/";
// The production's first sequence and its music, from the player's folder.
inline constexpr const char* kFirstSequence = "../data/rot.cwk";
inline constexpr const char* kMusicFile = "../data/mirador.mp3";
// The music library, beside the program.
inline constexpr const char* kSoundLibrary = "audiodec.so";

// The folder of programPath, with its separator ("/tree/player/"); empty
// when the path names no folder.
std::string ProgramFolder(const std::string& programPath);
// "plugins/" beside the program's folder ("/tree/plugins/"), with "/"
// separators; empty when the path has no folder above the program's.
std::string PluginDirectoryPrefix(const std::string& programPath);
// "data/" beside the program's folder, as PluginDirectoryPrefix.
std::string DataDirectoryPrefix(const std::string& programPath);
// Makes the program's folder the working folder, so that the productions'
// "../data/..." names mean the same wherever the program was started from;
// false when it cannot.
bool EnterProgramFolder(const std::string& programPath);
// A library name as the program loads it: a bare name from the program's
// folder (never one of the same name elsewhere), a path as it stands.
std::string LibraryBesideProgram(const std::string& programPath, const std::string& name);

}  // namespace run_tree
