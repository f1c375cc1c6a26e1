// Shared-library services over the table of linked-in libraries.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/dynlib/dynlib.h"
#include "platform/web/library_table.h"

namespace {

std::vector<const LibraryTable*>& Tables() {
    // A function-local static is built on first use, so it exists whenever RegisterLibraries is
    // first called, even during static initialization.
    static std::vector<const LibraryTable*> tables;
    return tables;
}

std::set<const LibraryTable*>& Loaded() {
    // This is a set, not a count: one FreeLibraryFile after several loads of the same library
    // marks it unloaded.
    static std::set<const LibraryTable*> loaded;
    return loaded;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // Keeps the trailing slash: "/dist/plugins/static.so" gives "/dist/plugins/". A path with no
    // slash gives an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Collapses "a/b/../c" and "./" so that a path reached through "../" finds
// its entry.
std::string Normalised(const std::string& path) {
    // Example: "/dist/player/../plugins/./x.so" gives "/dist/plugins/x.so", while "/" or "" gives
    // an empty string.
    std::vector<std::string> parts;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(begin, end - begin);
        if (part == "..") {
            // A ".." with nothing before it is dropped.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out;
}

// Relative paths start from the program's folder.
std::string Absolute(const std::string& path) {
    return Normalised(!path.empty() && path[0] == '/' ? path : FolderOf(kWebProgramPath) + path);
}

const LibraryTable* Find(const std::string& path) {
    // A bare name is looked for beside the program, as the run tree's
    // RUNPATH does.
    const std::string wanted =
        path.find('/') == std::string::npos ? FolderOf(kWebProgramPath) + path : Absolute(path);
    // Registered paths are compared exactly as given, so only a path registered in normalised
    // absolute form can be found.
    for (const LibraryTable* table : Tables())
        if (wanted == table->path) return table;
    return nullptr;
}

}  // namespace

void RegisterLibraries(const LibraryTable* tables, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Paths are compared by text, not by pointer, so the same path coming from another table
        // still counts as a duplicate.
        const bool known = std::any_of(Tables().begin(), Tables().end(), [&](auto* t) {
            return std::string(t->path) == tables[i].path;
        });
        if (!known) Tables().push_back(&tables[i]);
    }
}

const char* LibrarySuffix() {
    return ".so";
}

LibraryHandle LoadLibraryFile(const std::string& path) {
    const LibraryTable* table = Find(path);
    if (table) Loaded().insert(table);
    // The handle is the table itself, or null when the path is not registered.
    return const_cast<LibraryTable*>(table);
}

void FreeLibraryFile(LibraryHandle library) {
    Loaded().erase(static_cast<const LibraryTable*>(library));
}

bool LibraryIsLoaded(const std::string& path) {
    const LibraryTable* table = Find(path);
    // The path must be both registered and loaded; an unregistered path never counts as loaded.
    return table && Loaded().count(table);
}

void* FindExport(LibraryHandle library, const char* name) {
    const auto* table = static_cast<const LibraryTable*>(library);
    if (!table || !name) return nullptr;
    // The first export with the name wins.
    for (size_t i = 0; i < table->exportCount; ++i)
        if (std::string(table->exports[i].name) == name) return table->exports[i].address;
    return nullptr;
}

std::vector<std::string> ListFilesWithSuffix(const std::string& folder, const std::string& suffix) {
    const std::string wanted = Absolute(folder);
    std::vector<std::string> names;
    for (const LibraryTable* table : Tables()) {
        const std::string name = NameOf(table->path);
        // Folders are normalised on both sides, so "../plugins" from the program's folder matches
        // entries under "/dist/plugins/". Bare names are returned, sorted.
        if (Normalised(FolderOf(table->path)) == wanted && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ProgramPath() {
    return kWebProgramPath;
}
