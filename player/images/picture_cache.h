// Finished pictures (decoded, then copied, scaled or greyed as a caller
// asked) kept by where they came from, name, flags and size, so that effects
// that load the same picture share one decode. Each entry carries the stamp
// of the file its bytes were read from; a file that changed since (another
// size, time or inode) is read again. Least recently used entries go first
// when the kept bytes would pass the limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

// Picture names as a system that ignores letter case compares them.
bool EqualIgnoringCase(const std::string& a, const std::string& b);

// The file a picture's bytes are read from, and where in it.
struct PictureStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    int64_t offset = 0;  // first byte of the picture (embedded pictures)
    int64_t length = 0;  // bytes it may take

    // The stamp of the open stream at its current position; false when the
    // stream cannot be examined.
    static bool Of(FILE* stream, int64_t length, PictureStamp* stamp);
    bool operator==(const PictureStamp&) const = default;
};

struct PictureKey {
    uint64_t sourceId = 0;  // the picture source it was embedded in; 0 for the disk
    std::string name;
    int32_t flags = 0;
    int32_t width = 0;
    int32_t height = 0;

    // Ordered member by member (spelt out: the WebAssembly toolchain's
    // library has no three-way comparison of strings).
    bool operator<(const PictureKey& other) const {
        return std::tie(sourceId, name, flags, width, height) <
               std::tie(other.sourceId, other.name, other.flags, other.width, other.height);
    }
    bool operator==(const PictureKey&) const = default;
};

struct PictureCacheCounts {
    size_t entries = 0;
    size_t bytes = 0;
    uint64_t hits = 0;
    uint64_t misses = 0;
};

class PictureCache {
public:
    static constexpr size_t kDefaultLimit = size_t{64} << 20;

    explicit PictureCache(size_t limitBytes = kDefaultLimit) : limit_(limitBytes) {}
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // Copies the kept picture of key into dest (bytes long) when one with
    // this stamp and size is kept; a stale one is dropped. False otherwise.
    bool Fetch(const PictureKey& key, const PictureStamp& stamp, void* dest, size_t bytes);
    // Keeps a copy of data under key, unless it alone is over the limit.
    void Keep(const PictureKey& key, const PictureStamp& stamp, const void* data, size_t bytes);
    // Drops every entry of that name (letter case ignored), from any source.
    void Forget(const std::string& name);
    void Clear();
    void SetLimit(size_t limitBytes);
    size_t Limit() const;
    PictureCacheCounts Counts() const;

private:
    using Order = std::list<PictureKey>;  // most recently used first
    struct Entry {
        PictureStamp stamp;
        std::vector<uint8_t> data;
        Order::iterator place;
    };

    void Drop(std::map<PictureKey, Entry>::iterator it);
    void Trim(size_t limit);

    mutable std::mutex mutex_;
    size_t limit_;
    size_t bytes_ = 0;
    uint64_t hits_ = 0;
    uint64_t misses_ = 0;
    std::map<PictureKey, Entry> entries_;
    Order order_;
};

// The cache the host's picture loader keeps its pictures in.
PictureCache& LoaderPictureCache();
