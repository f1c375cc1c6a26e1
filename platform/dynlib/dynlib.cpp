/*
 * Puts the POSIX dynamic loader and plain directory and /proc reads behind the library calls the
 * player uses. A handle is the dlopen pointer itself, and the calls that take one treat null as
 * nothing loaded.
 */
#include "platform/dynlib/dynlib.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

const char* LibrarySuffix() {
    return ".so";
}

LibraryHandle LoadLibraryFile(const std::string& path) {
    // RTLD_NOW resolves every symbol at load, so a library with an unresolved dependency fails
    // here; RTLD_LOCAL keeps its symbols out of later libraries' lookups.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void FreeLibraryFile(LibraryHandle library) {
    if (library) dlclose(library);
}

std::string LibraryFilePath(LibraryHandle library) {
    link_map* map = nullptr;
    if (!library || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return std::string();
    return map->l_name;
}

bool LibraryIsLoaded(const std::string& path) {
    // RTLD_NOLOAD gives a handle only for a library already loaded and loads nothing, but it adds
    // a reference that the dlclose below takes back.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library) return false;
    dlclose(library);
    return true;
}

void* FindExport(LibraryHandle library, const char* name) {
    if (!library || !name) return nullptr;
    return dlsym(library, name);
}

std::vector<std::string> ListFilesWithSuffix(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() < suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        struct stat info {};
        // The folder is joined without adding a separator, so it must end in one, as "plugins/"
        // does.
        const std::string path = (folder.empty() ? std::string() : folder) + name;
        // stat follows links, so a link to a regular file counts.
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string ProgramPath() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}
