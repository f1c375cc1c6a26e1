// A file written beside its target under a temporary name and renamed over
// the target only when all of it is written, so that a failed write never
// destroys the file that was there.
#pragma once

#include <cstdio>
#include <string>

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file in the target's folder. False with Error set.
    bool Open(const std::string& target);
    FILE* Stream() const { return stream_; }
    // Flushes, syncs and closes the temporary file, then renames it over the
    // target. False (the temporary file removed, the target untouched) when
    // any of it fails or a write before it failed.
    bool Commit();
    // Closes and removes the temporary file.
    void Abandon();
    // The cause of the last failure, as the system words it.
    const std::string& Error() const { return error_; }

private:
    bool Fail(int errorNumber);

    std::string target_;
    std::string temporary_;
    FILE* stream_ = nullptr;
    std::string error_;
};
