// The music's waveform for the ruler: the MP3 decoded once in the
// background, through a private copy of the music library (the library keeps
// one decoder for the whole process, and play keeps using its own), into the
// lowest and highest sample of every block of kBlockPairs sample pairs, with
// coarser levels (each joining two blocks of the one below) for far zoom.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Waveform {
public:
    static constexpr int kRate = 44100;
    static constexpr int kBlockPairs = 64;  // about 1.5 ms a block

    Waveform() = default;
    ~Waveform();
    Waveform(const Waveform&) = delete;
    Waveform& operator=(const Waveform&) = delete;

    // Starts computing the waveform of musicFile with the library at
    // libraryPath, in the background; any earlier one is dropped.
    void Start(const std::string& musicFile, const std::string& libraryPath);
    // Drops the waveform (and stops a computation under way).
    void Clear();

    // The computation finished; Peaks then has something to give.
    bool Ready() const { return ready_.load(std::memory_order_acquire); }
    // Why there is no waveform after the computation ended; empty otherwise.
    std::string Problem() const;
    // Wall time of the computation, in seconds.
    double Seconds() const { return seconds_; }
    // Length of the music, in seconds.
    double Length() const;

    // Lowest and highest sample (-1 to 1) under each of count columns, the
    // first starting at second from, each spanning step seconds; columns
    // outside the music get 0 and 0. False while not ready.
    bool Peaks(double from, double step, int count, std::vector<float>* low,
               std::vector<float>* high) const;

    // Computes the levels from interleaved stereo 16-bit pairs (tests).
    void BuildFrom(const std::vector<int16_t>& pairs);

private:
    struct Level {
        double blockSeconds = 0;
        std::vector<int16_t> low, high;
    };
    void Compute(std::string musicFile, std::string libraryPath);
    void AddCoarserLevels();

    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> ready_{false};
    mutable std::mutex problemMutex_;
    std::string problem_;
    double seconds_ = 0;
    std::vector<Level> levels_;  // written by the worker before ready_
};
