// Writes the seed records of the sprites settings fuzzer into the folder
// named on the command line; each seed is a record, a control byte (the loader answers) and a
// surface byte.
#include <cstdio>
#include <cstring>
#include <string>

#include "plugins/sprites/sprites_settings.h"

namespace {

// Writes the raw SpritesSettings bytes, then a control byte of 0, then the shape byte. A file that
// cannot be opened is skipped without notice.
void Write(const std::string& path, const SpritesSettings& s, unsigned char shape) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(&s, sizeof(s), 1, f);
        const unsigned char control = 0;
        std::fwrite(&control, 1, 1, f);
        std::fwrite(&shape, 1, 1, f);
        std::fclose(f);
    }
}

// Corners go clockwise from top-left: x is left, right, right, left and y is top, top, bottom,
// bottom. So Key(k, 0, 170, 130, 250, 200) gives (170,130), (250,130), (250,200) and (170,200).
void Key(SpriteKey& k, int16_t time, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    k.time = time;
    const int16_t xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    std::memcpy(k.x, xs, sizeof(xs));
    std::memcpy(k.y, ys, sizeof(ys));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = std::string(argv[1]) + "/";
    // The zero-filled record is the first seed.
    SpritesSettings s{};
    Write(dir + "defaults", s, 0);

    std::strcpy(s.spriteFile[0], "a.bmp");
    std::strcpy(s.spriteFile[1], "b.bmp");
    std::strcpy(s.spriteFile[15], "c.bmp");
    s.background = 1;
    s.keyCount[1] = 2;
    Key(s.keys[1][0], 0, 170, 130, 250, 200);
    Key(s.keys[1][1], 100, 200, 150, 300, 230);
    // Sprite 15 gets sixteen keys, seven time units apart. Each step moves the left edge in by 5,
    // the right edge in by 3 and the bottom up by 1.
    s.keyCount[15] = 16;
    for (int k = 0; k < 16; ++k)
        Key(s.keys[15][k], static_cast<int16_t>(k * 7), static_cast<int16_t>(150 + k * 5), 110,
            static_cast<int16_t>(330 - k * 3), static_cast<int16_t>(250 - k));
    s.useInput[15] = 1;
    s.transparent[1] = 0x10101;
    Write(dir + "three_sprites", s, 0x21);

    // The third seed builds on the second, so the three sprite files and sprite 15's keys stay in
    // it.
    s.background = 0;
    s.keyCount[0] = 1;
    s.keys[0][0] = {50, {-30000, 30000, 200, 180}, {-20000, 100, 30000, 140}, 0};
    // Key counts of 1000 and -4 are written as they are.
    s.keyCount[1] = 1000;
    s.keyCount[15] = -4;
    Write(dir + "wild", s, 0xF7);
    return 0;
}
