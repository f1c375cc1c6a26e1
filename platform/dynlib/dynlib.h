// Shared libraries: load, look up an export, list the libraries of a folder.
#pragma once

#include <string>
#include <vector>

using LibraryHandle = void*;

// The platform's shared-library suffix (".so" here).
const char* LibrarySuffix();

// Loads the library (a bare name goes through the normal search, which
// includes the program's RUNPATH); null when it does not load.
LibraryHandle LoadLibraryFile(const std::string& path);
// Closes a library that was loaded (null is ignored); the player closes the
// libraries it rejects and keeps the others until it ends.
void FreeLibraryFile(LibraryHandle library);
// The file a loaded library was loaded from; empty when not known.
std::string LibraryFilePath(LibraryHandle library);
// True when the library at path is loaded in this process.
bool LibraryIsLoaded(const std::string& path);

// The address of an exported function or data symbol, or null.
void* FindExport(LibraryHandle library, const char* name);

// Names (not paths) of the regular files in folder whose names end in suffix,
// sorted by name. A folder that cannot be read gives an empty list.
std::vector<std::string> ListFilesWithSuffix(const std::string& folder, const std::string& suffix);

// The full path of the running program.
std::string ProgramPath();
