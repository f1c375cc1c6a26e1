// Video file output: H.264 video and AAC sound in an MP4 file. The same
// frames and samples make the same file every time.
//
// The file is written under a temporary name beside the target (the target's
// name with ".part" appended) and renamed to the target by Finish; a file
// dropped before Finish is removed, so no half-written file ever carries the
// target's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct VideoFileFormat {
    int width = 1280;  // even
    int height = 960;  // even
    int framesPerSecond = 60;
    int sampleRate = 44100;
    int channels = 2;  // of 16-bit samples, interleaved
};

// Seconds spent in each step on the calling thread. The H.264 encoder's own
// threads work beside it.
struct VideoFileTimes {
    double scale = 0;        // frames scaled into YUV planes
    double encodeVideo = 0;  // H.264 encoder calls
    double encodeAudio = 0;  // sample conversion and AAC encoder calls
    double write = 0;        // packets into the container and the file
};

class VideoFile {
public:
    // The H.264 encoder's settings. Enlarged frames are blocks of equal
    // pixels on the coder's own block grid: the fastest preset keeps them
    // sharp (it does not deblock), and a constant quantizer spares the
    // encoder the look-ahead analysis a rate factor needs (a fifth of its
    // time). At 20 the pictures stay within 57 dB of a lossless coding;
    // slower presets cost two to three times the time.
    static constexpr const char* kPreset = "ultrafast";
    static constexpr int kQuantizer = 20;
    static constexpr int kThreads = 2;

    // Creates the file with its video and sound tracks. Null, with the reason
    // in *error, when an encoder is missing or the file cannot be written.
    static std::unique_ptr<VideoFile> Create(const std::string& path, const VideoFileFormat& format,
                                             std::string* error);
    ~VideoFile();
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // The next frame: width x height pixels 0x00RRGGBB, rows from the top,
    // scaled onto the whole picture by nearest neighbour.
    bool AddFrame(const uint32_t* pixels, int width, int height);
    // More sound: frameCount x channels interleaved samples.
    bool AddSound(const int16_t* samples, size_t frameCount);
    // Encodes what is left, completes the container and gives the file its
    // name. After a failure (false, see Error) the file goes with the object.
    bool Finish();

    const std::string& Error() const;
    int64_t Frames() const;
    int64_t SoundFrames() const;
    const VideoFileTimes& Times() const;

private:
    struct Impl;
    explicit VideoFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
