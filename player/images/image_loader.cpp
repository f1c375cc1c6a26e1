/*
 * Serves plug-in picture requests. Locate finds a picture's bytes, first among the pictures
 * embedded in the current PictureSource and then as a file on disk, where a missing name is
 * retried once as a single case-insensitive match; it also records the stamp of the file behind
 * those bytes. Decode picks the BMP or JPEG reader from the name's last three letters. LoadImage
 * looks in the loader cache before decoding, then crops or scales the decoded picture into the
 * caller's buffer, greys it to one byte per pixel when asked, and keeps the result. Each source
 * takes a fresh id from a shared counter, and the current source is a plain pointer that its own
 * destructor clears.
 */
#include "player/images/image_loader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "bmp_reader.h"
#include "jpeg_reader.h"
#include "platform/ui/message_box.h"
#include "player/images/picture_cache.h"
#include "player/images/picture_file.h"
#include "player/images/picture_source.h"
#include "plugin_interface/plugin_interface.h"

namespace {

constexpr char kImageFilter[] = "Images|*.BMP;*.JPG";
// Borrowed, not owned: Locate reads it on every lookup, and the destructor of the source it points
// to resets it to null.
PictureSource* currentSource = nullptr;
// Ids start at 1, so the 0 that PictureOrigin defaults to stays the key of pictures read from
// disk.
std::atomic<uint64_t> lastPictureSourceId{0};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The type: the name's last three characters, upper-cased.
std::string PictureType(const char* fileName) {
    const size_t length = std::strlen(fileName);
    // A name shorter than three characters is taken whole; "a.jpeg" gives "PEG", which Decode
    // rejects.
    std::string type(fileName + (length < 3 ? 0 : length - 3));
    for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return type;
}

// Bytes from the stream's position to its end.
int64_t BytesLeft(FILE* stream) {
    // The position is restored before returning, and any failed tell or seek yields 0, which
    // leaves the readers nothing to read.
    const long here = std::ftell(stream);
    if (here < 0 || std::fseek(stream, 0, SEEK_END) != 0) return 0;
    const long end = std::ftell(stream);
    if (std::fseek(stream, here, SEEK_SET) != 0 || end < here) return 0;
    return end - here;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Pictures named by files of a system whose names ignore letter case (a
// scene naming IMAGE1.JPG beside image1.jpg): the one entry of the named
// folder that matches the name ignoring case, when the name as written does
// not exist. Empty when there is none or more than one.
std::string CaseInsensitiveMatch(const std::string& path) {
    // The folder keeps its trailing slash so the match can be appended to it: "pics/IMAGE1.JPG"
    // searches "pics/" for "IMAGE1.JPG", while a bare name searches "." and comes back without a
    // folder.
    const size_t cut = path.find_last_of('/');
    const std::string folder = cut == std::string::npos ? "." : path.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir || name.empty()) return {};
    std::string match;
    int matches = 0;
    // Every entry is counted, so two names that differ only in case give no match rather than an
    // arbitrary one.
    while (const dirent* entry = readdir(dir.get())) {
        if (!EqualIgnoringCase(entry->d_name, name)) continue;
        match = entry->d_name;
        ++matches;
    }
    if (matches != 1) return {};
    return cut == std::string::npos ? match : folder + match;
}

// A type other than BMP or JPG fails without any message and ends as LOAD_IMAGE_NOT_DECODED.
bool Decode(const std::string& type, FILE* stream, int64_t limit, DecodedImage* image) {
    if (type == "BMP") return ReadBmp(stream, limit, image);
    if (type == "JPG") return ReadJpeg(stream, limit, image);
    return false;
}

// Where a picture's bytes are: a stream at its first byte, the bytes it may
// read, and the stamp of the file behind it.
struct PictureOrigin {
    // Borrowed from the source for an embedded picture; for a disk file it points at opened, which
    // closes the file when the origin leaves scope.
    FILE* stream = nullptr;
    std::unique_ptr<FILE, FileCloser> opened;  // when the disk was read
    int64_t limit = 0;
    uint64_t sourceId = 0;
    PictureStamp stamp;
    bool stamped = false;
};

// The current sequence file's embedded picture of that name, else the file on
// disk. LOAD_IMAGE_OK or LOAD_IMAGE_NOT_OPENED.
int32_t Locate(const char* fileName, PictureOrigin* origin) {
    if (!fileName) return LOAD_IMAGE_NOT_OPENED;
    FILE* embedded = nullptr;
    int64_t length = 0;
    // The source answers first; a hit that comes with a null stream falls through to the disk.
    if (currentSource && currentSource->FindPicture(fileName, &embedded, &length) && embedded) {
        origin->stream = embedded;
        // No more than the file really holds.
        origin->limit = std::min(length, BytesLeft(embedded));
        origin->sourceId = currentSource->PictureSourceId();
        // Taken at the picture's first byte, so the stamp also records the offset inside the
        // sequence file.
        origin->stamped = PictureStamp::Of(embedded, origin->limit, &origin->stamp);
        return LOAD_IMAGE_OK;
    }
    origin->opened.reset(std::fopen(fileName, "rb"));
    // Only a missing file is retried under another case; any other open error fails at once.
    if (!origin->opened && errno == ENOENT) {
        const std::string match = CaseInsensitiveMatch(fileName);
        if (!match.empty()) origin->opened.reset(std::fopen(match.c_str(), "rb"));
    }
    struct stat info;
    // A directory or device that fopen accepted is refused here.
    if (!origin->opened || fstat(fileno(origin->opened.get()), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return LOAD_IMAGE_NOT_OPENED;
    origin->stream = origin->opened.get();
    origin->limit = BytesLeft(origin->stream);
    origin->stamped = PictureStamp::Of(origin->stream, origin->limit, &origin->stamp);
    return LOAD_IMAGE_OK;
}

// The flags that make a difference to the result: crop wins over scale.
int32_t EffectiveFlags(int32_t flags) {
    // Other bits do not change the output, so they are dropped to keep them from splitting the
    // cache; CROP|SCALE and CROP alone share one key.
    flags &= LOAD_IMAGE_GREY | LOAD_IMAGE_CROP | LOAD_IMAGE_SCALE;
    if (flags & LOAD_IMAGE_CROP) flags &= ~LOAD_IMAGE_SCALE;
    return flags;
}

}  // namespace

// Each new source gets an id that no earlier source had, so entries kept for a destroyed source
// never match a later one.
PictureSource::PictureSource() : pictureSourceId_(++lastPictureSourceId) {}

PictureSource::~PictureSource() {
    if (currentSource == this) currentSource = nullptr;
}

void PictureSource::PicturesChanged() {
    // Entries kept under the old id no longer match and stay until they are evicted or forgotten.
    pictureSourceId_ = ++lastPictureSourceId;
}

void SetCurrentPictureSource(PictureSource* source) {
    currentSource = source;
}

PictureSource* CurrentPictureSource() {
    return currentSource;
}

void PictureChanged(const char* fileName) {
    // Forget ignores letter case and reaches entries from every source, not only the disk.
    if (fileName) LoaderPictureCache().Forget(fileName);
}

int32_t DecodePicture(const char* fileName, DecodedImage* image) {
    // Bypasses the cache; image is empty unless 1 is returned, and a disk file closes when origin
    // leaves scope.
    image->Reset();
    PictureOrigin origin;
    const int32_t located = Locate(fileName, &origin);
    if (located != LOAD_IMAGE_OK) return located;
    if (!Decode(PictureType(fileName), origin.stream, origin.limit, image))
        return LOAD_IMAGE_NOT_DECODED;
    return LOAD_IMAGE_OK;
}

int32_t LoadImage(uint32_t* dest, int32_t width, int32_t height, const char* fileName,
                  int32_t flags) {
    PictureOrigin origin;
    const int32_t located = Locate(fileName, &origin);
    if (located != LOAD_IMAGE_OK) return located;

    // count is 0 without a buffer or with a non-positive size; the picture is still located and
    // decoded, so the call reports whether it loads, but nothing is written or kept.
    const size_t count = dest && width > 0 && height > 0
                             ? static_cast<size_t>(width) * static_cast<size_t>(height)
                             : 0;
    const bool grey = (flags & LOAD_IMAGE_GREY) != 0;
    // Grey output takes one byte per pixel, colour output four.
    const size_t bytes = grey ? count : count * 4;
    // Only a picture that lands in dest is kept.
    const bool keep =
        origin.stamped && count > 0 && (flags & (LOAD_IMAGE_CROP | LOAD_IMAGE_SCALE)) != 0;
    const PictureKey key{origin.sourceId, fileName, EffectiveFlags(flags), width, height};
    // A hit returns before anything is decoded; a stale or differently sized entry is dropped
    // inside Fetch and the picture is decoded anew.
    if (keep && LoaderPictureCache().Fetch(key, origin.stamp, dest, bytes)) return LOAD_IMAGE_OK;

    DecodedImage image;
    if (!Decode(PictureType(fileName), origin.stream, origin.limit, &image)) {
        origin.opened.reset();
        ShowNotice("Image not loaded (image null)");
        return LOAD_IMAGE_NOT_DECODED;
    }
    origin.opened.reset();
    if (count == 0) return LOAD_IMAGE_OK;

    std::unique_ptr<uint32_t[]> greyBuffer;
    // Grey results are first built here as colour words, then averaged into dest's bytes.
    if (grey) greyBuffer = std::make_unique<uint32_t[]>(count);
    uint32_t* out = grey ? greyBuffer.get() : dest;

    if (flags & LOAD_IMAGE_CROP) {
        // Pixels beyond the picture's right or bottom edge become 0.
        for (int32_t y = 0; y < height; ++y) {
            uint32_t* row = out + static_cast<size_t>(y) * width;
            for (int32_t x = 0; x < width; ++x)
                row[x] = (x < image.width && y < image.height) ? image.At(x, y) : 0;
        }
    } else if (flags & LOAD_IMAGE_SCALE) {
        // 8.8 fixed-point steps; source coordinates stay inside the picture.
        const int64_t stepX = static_cast<int64_t>(image.width) * 256 / width;
        const int64_t stepY = static_cast<int64_t>(image.height) * 256 / height;
        // Example: a picture 640 pixels wide drawn into 320 columns gives stepX 512, so column 319
        // reads source column 319*512>>8 = 638.
        for (int32_t y = 0; y < height; ++y) {
            const uint32_t* source = image.Row(static_cast<int32_t>((y * stepY) >> 8));
            uint32_t* row = out + static_cast<size_t>(y) * width;
            for (int32_t x = 0; x < width; ++x) row[x] = source[(x * stepX) >> 8];
        }
    }

    if (grey) {
        auto* greyBytes = reinterpret_cast<uint8_t*>(dest);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = greyBuffer[i];
            // The plain average of blue, green and red: 0x00306090 gives (0x90+0x60+0x30)/3 = 96.
            greyBytes[i] =
                static_cast<uint8_t>(((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF)) / 3);
        }
    }
    // Kept after greying, so the cache holds exactly the bytes dest received.
    if (keep) LoaderPictureCache().Keep(key, origin.stamp, dest, bytes);
    return LOAD_IMAGE_OK;
}

char* ImageFilter(char* buffer) {
    // sizeof counts the terminating NUL, so buffer must hold 19 bytes.
    std::memcpy(buffer, kImageFilter, sizeof kImageFilter);
    return buffer;
}
