/*
 * Records how long each frame of a run took and turns those times into a summary and a one-line
 * report. Shown turns successive display instants into intervals and hands them to Add. The first
 * shown frame is counted but has no time, so `timed` can be one less than `frames`. Summarise
 * sorts a copy of the times to get the median, the 99th percentile and the worst, and keeps the
 * slowest few frames with their sequence and position. FrameStatsReport turns that summary into
 * text. Clear resets the count, the times and the interval chain, so the next Shown starts over.
 */
#include "player/session/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Text longer than 255 characters is cut off by snprintf, so callers keep each piece short.
std::string Printf(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof(text), format, values...);
    return text;
}

// The value below which a share of the sorted values lies (nearest rank).
double Percentile(const std::vector<double>& sorted, double share) {
    if (sorted.empty()) return 0;
    // Nearest rank on a list sorted ascending. With 10 values, share 0.99 gives rank ceil(9.9)=10,
    // which is index 9 (the largest); share 0.5 gives rank 5, which is index 4. max(1.0) keeps
    // share 0 from indexing before the start, and min clamps a share above 1.
    const double rank = std::ceil(share * static_cast<double>(sorted.size()));
    const size_t index = static_cast<size_t>(std::max(1.0, rank)) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

}  // namespace

void FrameStats::Add(double milliseconds, int32_t sequence, int32_t position) {
    ++frames_;
    times_.push_back({milliseconds, sequence, position});
}

void FrameStats::Shown(std::chrono::steady_clock::time_point at, int32_t sequence,
                       int32_t position) {
    if (!haveShown_) {
        haveShown_ = true;
        ++frames_;
    } else {
        // The interval between two shows, as fractional milliseconds; it is attributed to the
        // frame shown now.
        Add(std::chrono::duration<double, std::milli>(at - lastShown_).count(), sequence, position);
    }
    lastShown_ = at;
}

FrameStats::Summary FrameStats::Summarise(double lateAfterMs, size_t worst) const {
    Summary s;
    s.frames = frames_;
    // Only intervals are timed, so after n calls to Shown alone this is n-1.
    s.timed = static_cast<int64_t>(times_.size());
    if (times_.empty()) return s;
    std::vector<double> sorted;
    sorted.reserve(times_.size());
    for (const Frame& f : times_) {
        sorted.push_back(f.milliseconds);
        // Strictly greater: a time exactly equal to lateAfterMs is not late.
        if (f.milliseconds > lateAfterMs) ++s.late;
    }
    std::sort(sorted.begin(), sorted.end());
    s.median = Percentile(sorted, 0.5);
    s.percentile99 = Percentile(sorted, 0.99);
    s.worst = sorted.back();
    s.worstFrames = times_;
    // partial_sort orders only the first `keep` entries, slowest first, and leaves the rest
    // unordered; resize then drops them. With worst=5 and 3 times, all 3 are kept.
    const size_t keep = std::min(worst, s.worstFrames.size());
    std::partial_sort(s.worstFrames.begin(), s.worstFrames.begin() + static_cast<ptrdiff_t>(keep),
                      s.worstFrames.end(), [](const Frame& a, const Frame& b) {
                          return a.milliseconds > b.milliseconds;
                      });
    s.worstFrames.resize(keep);
    return s;
}

void FrameStats::Clear() {
    times_.clear();
    frames_ = 0;
    haveShown_ = false;
}

std::string FrameStatsReport(const FrameStats::Summary& s, const char* done,
                             const std::string& lateMeaning) {
    std::string text = Printf("Frame times: %lld %s", static_cast<long long>(s.frames), done);
    if (s.timed == 0) return text + ".";
    text += Printf(", median %.2f ms, 99th percentile %.2f ms, worst %.2f ms; %lld %s", s.median,
                   s.percentile99, s.worst, static_cast<long long>(s.late), lateMeaning.c_str());
    // The sequence numbers are printed only when the listed slowest frames come from more than one
    // sequence. They are shown counting from 1, because Frame::sequence counts from 0.
    bool severalSequences = false;
    for (const FrameStats::Frame& f : s.worstFrames)
        severalSequences = severalSequences || f.sequence != s.worstFrames.front().sequence;
    for (size_t i = 0; i < s.worstFrames.size(); ++i) {
        const FrameStats::Frame& f = s.worstFrames[i];
        text += i == 0 ? "; slowest at " : ", ";
        if (severalSequences) text += Printf("sequence %d ", f.sequence + 1);
        text += Printf("position %d (%.2f ms)", f.position, f.milliseconds);
    }
    return text + ".";
}
