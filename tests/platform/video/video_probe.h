// Reads a video file back through libavformat and libavcodec for tests: its
// tracks, every packet, the frames decoded, the first picture and the sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProbedTrack {
    std::string codec;  // empty when the file has no such track
    int width = 0;
    int height = 0;
    std::string pixelFormat;
    int sampleRate = 0;
    int channels = 0;
    double duration = 0;           // seconds, as the container states it
    int64_t decoded = 0;           // pictures or sample frames decoded
    std::vector<uint8_t> packets;  // every packet's timing and bytes, in order
};

struct ProbedFile {
    std::string error;  // empty when the file was read to its end
    int tracks = 0;
    double duration = 0;
    ProbedTrack video;
    ProbedTrack audio;
    // The first picture as 0x00RRGGBB pixels (BT.709, limited range).
    std::vector<uint32_t> firstPicture;
    // The decoded sound, channels interleaved.
    std::vector<float> sound;
};

ProbedFile ProbeVideoFile(const std::string& path);
