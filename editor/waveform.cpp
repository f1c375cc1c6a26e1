/*
 * Builds a pyramid of minimum and maximum sample levels for a music file and gives per-column
 * peaks for drawing it. Start ends any earlier run through Clear, then Compute runs on worker_.
 * Compute counts the output pairs from the file's stream, decodes them with a private copy of the
 * decoding library, and folds each kBlockPairs pairs into one low and one high. AddCoarserLevels
 * then halves that level repeatedly. The worker fills levels_ before storing ready_ with release
 * order; cancel_ stops it, and problem_ is guarded by problemMutex_.
 */
#include "editor/waveform.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audiodec/audiodec.h"
#include "audiodec/stream_scan.h"
#include "platform/dynlib/dynlib.h"

namespace fs = std::filesystem;

namespace {

// The music files a waveform is made for are bounded like the library's
// own reading of them.
constexpr uintmax_t kMaxMusicBytes = uintmax_t{512} << 20;
// Pairs decoded per call.
constexpr int kChunkPairs = Waveform::kBlockPairs * 256;
// The coarsest level has at most this many blocks.
constexpr size_t kCoarsestBlocks = 256;

}  // namespace

Waveform::~Waveform() {
    Clear();
}

void Waveform::Clear() {
    // Raising cancel_ makes a running Compute leave its decode loop and return without publishing,
    // so the join does not wait for the whole decode. The flag is lowered again for the next run.
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
    cancel_ = false;
    ready_ = false;
    levels_.clear();
    seconds_ = 0;
    std::lock_guard lock(problemMutex_);
    problem_.clear();
}

void Waveform::Start(const std::string& musicFile, const std::string& libraryPath) {
    Clear();
    // std::thread takes its arguments by value, so the worker holds its own copies of both paths.
    worker_ = std::thread(&Waveform::Compute, this, musicFile, libraryPath);
}

std::string Waveform::Problem() const {
    std::lock_guard lock(problemMutex_);
    return problem_;
}

double Waveform::Length() const {
    if (!Ready() || levels_.empty()) return 0;
    // Counts whole finest blocks, so a partial last block counts in full.
    return static_cast<double>(levels_[0].low.size()) * levels_[0].blockSeconds;
}

void Waveform::Compute(std::string musicFile, std::string libraryPath) {
    const auto began = std::chrono::steady_clock::now();
    // A failure only records the reason; ready_ stays false.
    auto fail = [this](const std::string& why) {
        std::lock_guard lock(problemMutex_);
        problem_ = why;
    };
    // How long the decode runs: the pairs the stream yields.
    std::error_code error;
    const uintmax_t size = fs::file_size(musicFile, error);
    if (error || size > kMaxMusicBytes) return fail("cannot read " + musicFile);
    std::vector<uint8_t> image(static_cast<size_t>(size));
    {
        std::ifstream in(musicFile, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(size)))
            return fail("cannot read " + musicFile);
    }
    // The file is read only to count output pairs, which sets the block count and ends the decode
    // loop. The image is freed before decoding.
    const size_t total =
        audiodec::OutputPairs(audiodec::ScanStream(image.data(), image.size()), kRate);
    image = {};
    if (total == 0) return fail(musicFile + " holds no MPEG audio");

    // A copy of the library of its own: its decoder is this thread's alone.
    std::string pattern = (fs::temp_directory_path(error) / "cw-waveform-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place, giving a fresh folder for the library
    // copy.
    if (error || !mkdtemp(pattern.data())) return fail("cannot make a temporary folder");
    const fs::path folder = pattern;
    const fs::path copy = folder / ("audiodec" + std::string(LibrarySuffix()));
    fs::copy_file(libraryPath, copy, error);
    LibraryHandle library = error ? nullptr : LoadLibraryFile(copy.string());
    const auto exports =
        audiodec::Exports::Bind([&](const char* name) { return FindExport(library, name); });
    const auto init = exports.initMpegPlayer;
    const auto write = exports.writeSound;
    const auto cleanUp = exports.cleanUpSound;
    if (!exports.Complete() || !init(musicFile.c_str(), kRate)) {
        FreeLibraryFile(library);
        fs::remove_all(folder, error);
        return fail("the music library does not decode " + musicFile);
    }
    Level finest;
    finest.blockSeconds = static_cast<double>(kBlockPairs) / kRate;
    const size_t blocks = (total + kBlockPairs - 1) / kBlockPairs;
    finest.low.reserve(blocks);
    finest.high.reserve(blocks);
    std::vector<int16_t> chunk(static_cast<size_t>(kChunkPairs) * 2);
    for (size_t done = 0; done < total && !cancel_;) {
        // Each pair is two int16 channel samples, so 4 bytes. The final call may decode more pairs
        // than remain, but pairs caps the fold at total, so that tail is never read.
        write(reinterpret_cast<char*>(chunk.data()), kChunkPairs * 4, 1);
        const size_t pairs = std::min<size_t>(kChunkPairs, total - done);
        for (size_t b = 0; b < pairs; b += kBlockPairs) {
            int16_t low = INT16_MAX, high = INT16_MIN;
            const size_t end = std::min<size_t>(b + kBlockPairs, pairs);
            for (size_t i = b; i < end; ++i) {
                // The louder channel at each extreme.
                low = std::min({low, chunk[2 * i], chunk[2 * i + 1]});
                high = std::max({high, chunk[2 * i], chunk[2 * i + 1]});
            }
            finest.low.push_back(low);
            finest.high.push_back(high);
        }
        done += pairs;
    }
    cleanUp();
    FreeLibraryFile(library);
    fs::remove_all(folder, error);
    // A cancelled run leaves levels_ and ready_ untouched; Clear resets them.
    if (cancel_) return;
    levels_.clear();
    levels_.push_back(std::move(finest));
    AddCoarserLevels();
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ready_.store(true, std::memory_order_release);
}

void Waveform::BuildFrom(const std::vector<int16_t>& pairs) {
    Clear();
    Level finest;
    finest.blockSeconds = static_cast<double>(kBlockPairs) / kRate;
    // The same folding as Compute, but on interleaved pairs already in memory and on the calling
    // thread. An odd trailing sample is ignored.
    for (size_t b = 0; b < pairs.size() / 2; b += kBlockPairs) {
        int16_t low = INT16_MAX, high = INT16_MIN;
        for (size_t i = b; i < std::min(b + kBlockPairs, pairs.size() / 2); ++i) {
            low = std::min({low, pairs[2 * i], pairs[2 * i + 1]});
            high = std::max({high, pairs[2 * i], pairs[2 * i + 1]});
        }
        finest.low.push_back(low);
        finest.high.push_back(high);
    }
    levels_.push_back(std::move(finest));
    AddCoarserLevels();
    ready_ = true;
}

void Waveform::AddCoarserLevels() {
    // Each coarser level pairs neighbouring blocks until at most kCoarsestBlocks remain: 1000
    // blocks give 500, then 250, for three levels. An odd last block is paired with itself, and an
    // empty finest level never enters the loop.
    while (levels_.back().low.size() > kCoarsestBlocks) {
        const Level& fine = levels_.back();
        Level coarse;
        coarse.blockSeconds = fine.blockSeconds * 2;
        const size_t n = (fine.low.size() + 1) / 2;
        coarse.low.resize(n);
        coarse.high.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const size_t a = 2 * i, b = std::min(2 * i + 1, fine.low.size() - 1);
            coarse.low[i] = std::min(fine.low[a], fine.low[b]);
            coarse.high[i] = std::max(fine.high[a], fine.high[b]);
        }
        // coarse is built fully before push_back, which may reallocate levels_ and leave fine
        // dangling.
        levels_.push_back(std::move(coarse));
    }
}

bool Waveform::Peaks(double from, double step, int count, std::vector<float>* low,
                     std::vector<float>* high) const {
    if (!Ready() || levels_.empty() || count <= 0 || !(step > 0)) return false;
    low->assign(static_cast<size_t>(count), 0.0f);
    high->assign(static_cast<size_t>(count), 0.0f);
    // The coarsest level whose blocks are no wider than a column.
    size_t chosen = 0;
    while (chosen + 1 < levels_.size() && levels_[chosen + 1].blockSeconds <= step) ++chosen;
    const Level& level = levels_[chosen];
    const double blocksPerSecond = 1.0 / level.blockSeconds;
    const auto blocks = static_cast<int64_t>(level.low.size());
    for (int c = 0; c < count; ++c) {
        const double start = from + step * c;
        // Every block that holds a sample of the column.
        int64_t first = static_cast<int64_t>(std::floor(start * blocksPerSecond));
        int64_t last = static_cast<int64_t>(std::ceil((start + step) * blocksPerSecond));
        first = std::max<int64_t>(first, 0);
        last = std::min(last, blocks);
        // Columns outside the audio keep 0.
        if (first >= last) continue;
        int16_t lo = INT16_MAX, hi = INT16_MIN;
        for (int64_t b = first; b < last; ++b) {
            lo = std::min(lo, level.low[static_cast<size_t>(b)]);
            hi = std::max(hi, level.high[static_cast<size_t>(b)]);
        }
        (*low)[static_cast<size_t>(c)] = lo / 32768.0f;
        (*high)[static_cast<size_t>(c)] = hi / 32768.0f;
    }
    return true;
}
