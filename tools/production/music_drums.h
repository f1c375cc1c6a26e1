// The production music's drums and effects: each call renders one hit into a
// bus (and, where it has one, its reverb send) at a sample position.
#pragma once

#include <cstddef>

#include "tools/production/synth.h"

namespace music {

// `drive` above 1 saturates the kick harder (the finale's).
void Kick(synth::Stereo* bus, size_t at, float velocity, float drive = 1.6f);
void Snare(synth::Stereo* bus, synth::Stereo* send, size_t at, float velocity, bool clap);
void Hat(synth::Stereo* bus, size_t at, float velocity, bool open);
// A short burst of high noise that swells in (sixteenth-note shakers).
void Shaker(synth::Stereo* bus, size_t at, float velocity);
// Six detuned square waves through a high band: a ride bell.
void Ride(synth::Stereo* bus, synth::Stereo* send, size_t at, float velocity);
// A tom falling from the pitch of `note`.
void Tom(synth::Stereo* bus, synth::Stereo* send, size_t at, int note, float velocity);
// A wooden click.
void Rim(synth::Stereo* bus, size_t at, float velocity, float position);
void Crash(synth::Stereo* bus, synth::Stereo* send, size_t at, float velocity, float seconds);
// Noise swept upwards over the given number of bars, ending at `end`.
void Riser(synth::Stereo* bus, synth::Stereo* send, size_t end, int bars, float level);
// A deep falling boom with a burst of noise, for the last chord.
void Impact(synth::Stereo* bus, synth::Stereo* send, size_t at, float velocity);

}  // namespace music
