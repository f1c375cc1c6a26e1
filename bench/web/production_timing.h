// The production's composition timed the same way natively and in the
// browser, so that the two can be set side by side: the whole timeline in
// order, and single positions again and again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TPlayer;
class TSequence;

struct PositionTime {
    int32_t position;
    double ms;
};

// Milliseconds of wall-clock time from an arbitrary start.
using NowMs = double (*)();

// Every position from start to end, in order, as the playback loop meets
// them (instances behind the position released, all shut down after): each
// composed once and then three more times, the mean of those three its
// steady time. Frames per second from the steady times; the `count` slowest
// positions in slowest.
double TimeEveryFrame(TPlayer& player, TSequence& sequence, NowMs now, size_t count,
                      std::vector<PositionTime>* slowest);

// The median over 15 batches of 10 compositions of position, per
// composition (its effects initialised by the first).
double TimePosition(TPlayer& player, int32_t position, NowMs now);

// {"fps": F, "slowest": [[position, ms], ...], "positions": [[position, ms], ...]}
std::string TimingJson(double fps, const std::vector<PositionTime>& slowest,
                       const std::vector<PositionTime>& positions);
