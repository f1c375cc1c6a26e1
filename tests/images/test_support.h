// Streams over bytes and the messages a reader shows, for the image tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "player/images/decoded_image.h"
#include "tests/images/picture_fixtures.h"

namespace fixtures {

// A temporary file holding the bytes, positioned at the start.
class ByteStream {
public:
    explicit ByteStream(const Bytes& bytes) : file_(std::tmpfile()) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file_);
        std::rewind(file_);
    }
    ~ByteStream() { std::fclose(file_); }
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    FILE* get() const { return file_; }

private:
    FILE* file_;
};

struct ReadResult {
    bool ok = false;
    DecodedImage image;
    std::vector<std::string> messages;
    long endPosition = 0;  // stream offset after the reader
};

// Runs reader over file + trailer with the given limit (-1: the file's size).
template <typename Reader>
ReadResult RunReader(Reader reader, const Bytes& file, int64_t limit = -1,
                     const Bytes& trailer = {}) {
    Bytes all = file;
    all.insert(all.end(), trailer.begin(), trailer.end());
    ByteStream stream(all);
    RecordingMessageBoxes boxes;
    ScopedMessageBoxes scope(&boxes);
    ReadResult result;
    result.ok =
        reader(stream.get(), limit < 0 ? static_cast<int64_t>(file.size()) : limit, &result.image);
    result.endPosition = std::ftell(stream.get());
    for (const auto& entry : boxes.entries) result.messages.push_back(entry.text);
    return result;
}

inline Pixels ImagePixels(const DecodedImage& image) {
    if (image.Empty()) return {};
    return Pixels(image.Pixels(), image.Pixels() + static_cast<size_t>(image.width) * image.height);
}

}  // namespace fixtures
