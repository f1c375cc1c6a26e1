// Libraries linked into the program in place of shared libraries: each is
// registered under the path it would have in the run tree, with its exports
// by name. The dynlib functions (platform/dynlib/dynlib.h) load, list and look
// up these instead of files.
#pragma once

#include <cstddef>

struct LibraryExport {
    const char* name;
    void* address;
};

struct LibraryTable {
    const char* path;  // e.g. "/dist/plugins/static.so"
    const LibraryExport* exports;
    size_t exportCount;
};

// Adds libraries to the table (kept by pointer; they live as long as the
// program). A path registered twice keeps its first entry.
void RegisterLibraries(const LibraryTable* tables, size_t count);

// The folder the program runs from, as ProgramPath() gives it.
inline constexpr char kWebProgramPath[] = "/dist/player/CWPlayer";
