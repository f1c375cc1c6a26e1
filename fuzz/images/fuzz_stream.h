// Shared by the picture fuzz targets: the input as a stream followed by
// guard bytes that the reader must not reach, and message boxes that drop
// every message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/ui/message_box.h"
#include "player/images/decoded_image.h"

class DroppedMessages : public MessageBoxes {
public:
    int Show(const std::string&, const std::string&, int) override { return IDOK; }
};

template <typename Reader>
int FuzzReader(Reader reader, const uint8_t* data, size_t size) {
    static DroppedMessages dropped;
    static const bool installed = (SetMessageBoxes(&dropped), true);
    (void)installed;

    std::vector<uint8_t> bytes(data, data + size);
    bytes.resize(size + 64, 0xFF);
    FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!stream) return 0;
    DecodedImage image;
    const bool ok = reader(stream, static_cast<int64_t>(size), &image);
    // Nothing past the limit is read.
    if (std::ftell(stream) > static_cast<long>(size)) std::abort();
    std::fclose(stream);
    if (ok) {
        if (image.Empty() || image.width < 1 || image.height < 1 || image.width > kMaxPictureSide ||
            image.height > kMaxPictureSide)
            std::abort();
        // The first and last pixels exist.
        volatile uint32_t corners = image.At(0, 0) ^ image.At(image.width - 1, image.height - 1);
        (void)corners;
    } else if (!image.Empty()) {
        std::abort();
    }
    return 0;
}
