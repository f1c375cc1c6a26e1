#include "editor/file_watch.h"

#include <sys/stat.h>

void FileWatch::Watch(const std::string& path) {
    path_ = path;
    known_ = path.empty() ? Stamp{} : StampOf(path);
    changing_ = false;
}

FileWatch::Stamp FileWatch::StampOf(const std::string& path) {
    struct stat st = {};
    if (stat(path.c_str(), &st) != 0) return {};
    return {static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool FileWatch::Poll() {
    if (path_.empty()) return false;
    const Stamp now = StampOf(path_);
    if (now == known_) {
        changing_ = false;
        return false;
    }
    // A file that went away is not a change to read; it is seen when it
    // comes back.
    if (changing_ && now == pending_ && now.size >= 0) {
        known_ = now;
        changing_ = false;
        return true;
    }
    pending_ = now;
    changing_ = true;
    return false;
}
