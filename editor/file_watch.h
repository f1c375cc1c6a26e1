// Notices that a file changed on disk: polled now and then, it compares the
// file's size and modification time with what it saw when told to watch it.
// A change is reported once, after the file has stayed the same for one
// poll, so that a file still being written is not read half done.
#pragma once

#include <cstdint>
#include <string>

class FileWatch {
public:
    // Watches path (empty: nothing) as it is now.
    void Watch(const std::string& path);
    const std::string& Path() const { return path_; }
    // True once for a change that has settled.
    bool Poll();

private:
    struct Stamp {
        int64_t size = -1;  // -1: no file
        int64_t modified = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp StampOf(const std::string& path);

    std::string path_;
    Stamp known_;
    Stamp pending_;
    bool changing_ = false;
};
