// Writes the seed records of the panorama settings fuzzer into the folder
// named on the command line; each seed is a record, a control byte (the loader answers) and a
// surface byte.
#include <cstdio>
#include <cstring>
#include <string>

#include "plugins/panorama/panorama_settings.h"

namespace {

void Write(const std::string& path, const PanoramaSettings& s, unsigned char shape) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(&s, sizeof(s), 1, f);
        const unsigned char control = 0;
        std::fwrite(&control, 1, 1, f);
        std::fwrite(&shape, 1, 1, f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string dir = std::string(argv[1]) + "/";
    PanoramaSettings s{1, 1, "", 0, 1, 2, 0};
    Write(dir + "defaults", s, 0);
    std::strcpy(s.pictureFile, "wide.jpg");
    Write(dir + "horizontal", s, 0x13);
    s.vertical = 1;
    s.forward = 0;
    s.factor = 5;
    Write(dir + "vertical", s, 0x42);
    s.factor = -3;
    Write(dir + "negative_factor", s, 0);
    return 0;
}
