/*
 * Implements the loader's picture cache. entries_ maps each key to its stamp, its bytes and its
 * position in order_, a list of keys with the most recently used first. bytes_ tracks the sum of
 * all kept data sizes, and Drop removes a single entry while updating the map, the list and that
 * sum together. Every public method takes mutex_ first; Drop and Trim expect it to be held
 * already. PictureStamp::Of reads the file's identity and times with fstat and the picture's
 * offset with ftell.
 */
#include "player/images/picture_cache.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>

namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int64_t Nanoseconds(const timespec& t) {
    // Example: 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

bool PictureStamp::Of(FILE* stream, int64_t length, PictureStamp* stamp) {
    struct stat info;
    if (!stream || fstat(fileno(stream), &info) != 0) return false;
    const long offset = std::ftell(stream);
    if (offset < 0) return false;
    stamp->device = static_cast<uint64_t>(info.st_dev);
    stamp->inode = static_cast<uint64_t>(info.st_ino);
    stamp->size = static_cast<int64_t>(info.st_size);
    stamp->modifiedNs = Nanoseconds(info.st_mtim);
    stamp->changedNs = Nanoseconds(info.st_ctim);
    stamp->offset = offset;
    stamp->length = length;
    return true;
}

bool PictureCache::Fetch(const PictureKey& key, const PictureStamp& stamp, void* dest,
                         size_t bytes) {
    const std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) {
        ++misses_;
        return false;
    }
    // A changed file, or a request for another byte count, counts as a miss and frees the entry.
    if (!(it->second.stamp == stamp) || it->second.data.size() != bytes) {
        Drop(it);
        ++misses_;
        return false;
    }
    std::memcpy(dest, it->second.data.data(), bytes);
    // splice moves the key to the front without invalidating the iterator the entry holds.
    order_.splice(order_.begin(), order_, it->second.place);
    ++hits_;
    return true;
}

void PictureCache::Keep(const PictureKey& key, const PictureStamp& stamp, const void* data,
                        size_t bytes) {
    const std::lock_guard lock(mutex_);
    // Any older copy is dropped first, even when the new one proves too large to keep, so a Keep
    // never leaves a stale copy behind.
    if (const auto it = entries_.find(key); it != entries_.end()) Drop(it);
    if (bytes > limit_) return;
    // Makes room first: with a 64 MiB limit and 5 MiB of new data, the oldest entries go until at
    // most 59 MiB remain.
    Trim(limit_ - bytes);
    order_.push_front(key);
    Entry& entry = entries_[key];
    entry.stamp = stamp;
    const auto* first = static_cast<const uint8_t*>(data);
    entry.data.assign(first, first + bytes);
    entry.place = order_.begin();
    bytes_ += bytes;
}

void PictureCache::Forget(const std::string& name) {
    const std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        // next is taken before Drop erases it, because a map erase invalidates only the erased
        // iterator.
        const auto next = std::next(it);
        if (SameNameIgnoringCase(it->first.name, name)) Drop(it);
        it = next;
    }
}

void PictureCache::Clear() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
    order_.clear();
    bytes_ = 0;
}

void PictureCache::SetLimit(size_t limitBytes) {
    const std::lock_guard lock(mutex_);
    limit_ = limitBytes;
    // Lowering the limit evicts entries at once.
    Trim(limit_);
}

size_t PictureCache::Limit() const {
    const std::lock_guard lock(mutex_);
    return limit_;
}

PictureCacheCounts PictureCache::Counts() const {
    const std::lock_guard lock(mutex_);
    return {entries_.size(), bytes_, hits_, misses_};
}

void PictureCache::Drop(std::map<PictureKey, Entry>::iterator it) {
    bytes_ -= it->second.data.size();
    order_.erase(it->second.place);
    entries_.erase(it);
}

// Drops the least recently used entries until at most limit bytes are kept.
void PictureCache::Trim(size_t limit) {
    while (bytes_ > limit && !order_.empty()) Drop(entries_.find(order_.back()));
}

PictureCache& LoaderPictureCache() {
    // Built on first use with the default limit.
    static PictureCache cache;
    return cache;
}
