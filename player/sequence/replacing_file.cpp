/*
 * Writes a file under a unique temporary name beside its target; on Commit it flushes, syncs and
 * closes that file, then renames it over the target. Open follows a symbolic link so that the
 * link's destination is replaced, creates the temporary file exclusively and copies the old file's
 * permissions. Fail, Abandon and the destructor close and unlink any temporary file still left, so
 * the object can be reopened or dropped at any stage.
 */
#include "replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

ReplacingFile::~ReplacingFile() {
    Abandon();
}

bool ReplacingFile::Fail(int errorNumber) {
    error_ = std::strerror(errorNumber);
    Abandon();
    return false;
}

bool ReplacingFile::Open(const std::string& target) {
    Abandon();
    error_.clear();
    target_ = target;
    // A link is replaced where it points, not by a file of its own.
    struct stat info {};
    if (lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(target.c_str(), resolved)) target_ = resolved;
    }
    const bool exists = stat(target_.c_str(), &info) == 0;
    int fd = -1;
    // At most 100 names are tried, .tmp<pid>_0 to .tmp<pid>_99; only EEXIST moves on to the next
    // name, and any other error stops the search.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary_ = target_ + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
        fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int cause = errno;
        temporary_.clear();
        return Fail(cause);
    }
    // The new file keeps the permissions of the one it replaces.
    if (exists) (void)fchmod(fd, info.st_mode & 07777);
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        const int cause = errno;
        ::close(fd);
        return Fail(cause);
    }
    return true;
}

bool ReplacingFile::Commit() {
    if (!stream_) {
        if (error_.empty()) error_ = std::strerror(EBADF);
        return false;
    }
    // A write that failed earlier leaves the stream's error flag set (and
    // errno at its cause).
    const int earlier = errno;
    if (std::ferror(stream_)) return Fail(earlier ? earlier : EIO);
    if (std::fflush(stream_) != 0) return Fail(errno);
    // EINVAL, a file that cannot be synced, is not counted as a failure.
    if (::fsync(fileno(stream_)) != 0 && errno != EINVAL) return Fail(errno);
    FILE* closing = stream_;
    // Cleared before fclose, so a later Abandon never closes the stream twice, even when fclose
    // fails.
    stream_ = nullptr;
    if (std::fclose(closing) != 0) {
        const int cause = errno;
        ::unlink(temporary_.c_str());
        temporary_.clear();
        error_ = std::strerror(cause);
        return false;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int cause = errno;
        ::unlink(temporary_.c_str());
        temporary_.clear();
        error_ = std::strerror(cause);
        return false;
    }
    temporary_.clear();
    return true;
}

void ReplacingFile::Abandon() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}
