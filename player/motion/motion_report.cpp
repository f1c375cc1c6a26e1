/*
 * Turns a sequence's moving pictures into MotionFindings: AnalyseMotion walks enabled non-fader
 * effects track by track, keeps the display frames each is on screen, and passes Scrolling Picture
 * effects to AddScroll and Sprites effects to AddSprites. Each computes one place per shown frame
 * as the plug-in would, a scroll's window offset or a sprite corner coordinate, and MeasureSteps
 * judges the rhythm of those places. Sprites give one finding per keyframe segment, following the
 * steadiest of the coordinates that travel furthest.
 */
#include "player/motion/motion_report.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "player/motion/display_frames.h"
#include "player/motion/scroll_motion.h"
#include "player/motion/sprite_motion.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"
#include "plugins/panorama/panorama_settings.h"
#include "plugins/sprites/sprites_settings.h"

namespace {

// True only when the neighbour exists, passes IsActive, is a fader and its range includes the
// position.
bool FaderCovers(const TEffect* fader, int32_t position) {
    return fader && IsActive(fader) && fader->IsFader() && fader->start <= position &&
           position <= fader->end;
}

// The effect is on screen: under the position, or beside a fader under it.
bool ShownAt(const TEffect& effect, int32_t position) {
    return (effect.start <= position && position <= effect.end) ||
           FaderCovers(effect.prev, position) || FaderCovers(effect.next, position);
}

// Keeps the run's order, so the front and back of the result are the earliest and latest shown
// frames.
std::vector<DisplayFrame> ShownFrames(const TEffect& effect,
                                      const std::vector<DisplayFrame>& frames) {
    std::vector<DisplayFrame> shown;
    for (const DisplayFrame& frame : frames)
        if (ShownAt(effect, frame.position)) shown.push_back(frame);
    return shown;
}

MotionFinding FindingFor(const TEffect& effect, int32_t track) {
    MotionFinding finding;
    finding.track = track;
    finding.start = effect.start;
    finding.end = effect.end;
    const char* name = effect.plugin->info.name;
    // strnlen bounds the copy by the name field's size, so a name filling the whole field without
    // a terminator is still copied whole.
    finding.plugin.assign(name, strnlen(name, sizeof(effect.plugin->info.name)));
    return finding;
}

void AddScroll(const TEffect& effect, int32_t track, const std::vector<DisplayFrame>& shown,
               const MotionOptions& options, std::vector<MotionFinding>* findings) {
    const PanoramaSettings& settings = ScrollSettingsOf(effect);
    if (settings.pictureFile[0] == 0) return;  // draws nothing
    MotionFinding finding = FindingFor(effect, track);
    finding.axis.assign(1, ScrollsVertically(settings) ? 'y' : 'x');
    // One offset per shown frame, with time counted from the effect's span start over its span
    // length.
    std::vector<int64_t> places;
    for (const DisplayFrame& frame : shown)
        places.push_back(ScrollOffsetAt(settings, frame.position - effect.SpanStart(),
                                        effect.SpanLength(), options.width, options.height));
    if (!shown.empty()) {
        finding.firstFrame = shown.front().index;
        finding.lastFrame = shown.back().index;
    }
    finding.rhythm = MeasureSteps(places);
    findings->push_back(finding);
}

// Coordinate 0-3 picks a corner's x and 4-7 its y; coordinate 6 is corner 2's y travel, as an
// absolute value.
int64_t Travel(const SpriteCorners& from, const SpriteCorners& to, int coordinate) {
    const size_t c = static_cast<size_t>(coordinate % 4);
    return coordinate < 4 ? std::llabs(to[c].x - from[c].x) : std::llabs(to[c].y - from[c].y);
}

// The corner coordinates (0-3 x, 4-7 y) that travel furthest between two keys.
// Corners that travel alike are one motion; each is followed, since a corner
// crossing the output's left or top edge holds on column or row 0 for a frame
// (the mapping truncates toward zero) while the others move on.
std::vector<int> FurthestCoordinates(const SpriteCorners& from, const SpriteCorners& to) {
    int64_t furthest = 0;
    for (int i = 0; i < 8; ++i) furthest = std::max(furthest, Travel(from, to, i));
    std::vector<int> coordinates;
    // A one-pixel tolerance: with the furthest travel 120, coordinates travelling 119 are kept
    // too; when nothing moves more than a pixel, all eight are kept.
    for (int i = 0; i < 8; ++i)
        if (Travel(from, to, i) + 1 >= furthest) coordinates.push_back(i);
    return coordinates;
}

// Fewer pauses first, then fewer uneven steps.
bool Steadier(const StepRhythm& a, const StepRhythm& b) {
    if (a.pauses != b.pauses) return a.pauses < b.pauses;
    return a.unevenSteps < b.unevenSteps;
}

// Some of the quadrilateral lies on the output (a sprite wholly outside it
// is not seen, however it moves).
bool OnOutput(const SpriteCorners& corners, const MotionOptions& options) {
    int64_t left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const SpriteCorner& c : corners) {
        left = std::min(left, c.x);
        right = std::max(right, c.x);
        top = std::min(top, c.y);
        bottom = std::max(bottom, c.y);
    }
    // Strict bounds: a box whose right edge is column 0, or whose left edge equals the width,
    // counts as off the output.
    return right > 0 && left < options.width && bottom > 0 && top < options.height;
}

void AddSprites(const TEffect& effect, int32_t track, const std::vector<DisplayFrame>& shown,
                const MotionOptions& options, std::vector<MotionFinding>* findings) {
    const SpritesSettings& settings = SpritesSettingsOf(effect);
    for (int sprite = 0; sprite < kSpriteCount; ++sprite) {
        if (!SpriteIsDrawn(settings, sprite)) continue;
        const int keys = SpriteKeyCount(settings, sprite);
        // One finding per consecutive key pair: 4 keys give segments 0-1, 1-2 and 2-3.
        for (int key = 0; key + 1 < keys; ++key) {
            const int32_t from = SpriteKeyPercent(settings, sprite, key);
            const int32_t to = SpriteKeyPercent(settings, sprite, key + 1);
            if (!(from < to)) continue;
            const SpriteCorners fromCorners =
                SpriteKeyCorners(settings, sprite, key, options.width, options.height);
            const SpriteCorners toCorners =
                SpriteKeyCorners(settings, sprite, key + 1, options.width, options.height);
            MotionFinding best;
            bool measured = false;
            // The list is never empty, since the furthest coordinate always passes its own
            // tolerance test.
            for (const int coordinate : FurthestCoordinates(fromCorners, toCorners)) {
                const size_t corner = static_cast<size_t>(coordinate % 4);
                MotionFinding finding = FindingFor(effect, track);
                finding.sprite = sprite + 1;
                finding.fromKey = key;
                finding.fromPercent = from;
                finding.toPercent = to;
                finding.axis = {coordinate < 4 ? 'x' : 'y', static_cast<char>('0' + corner)};
                std::vector<int64_t> places;
                bool first = true;
                for (const DisplayFrame& frame : shown) {
                    const float t =
                        SpriteKeyTime(frame.position - effect.SpanStart(), effect.SpanLength());
                    // Frames outside the segment's percent range belong to other segments; a NaN
                    // key time fails both tests and is dropped too.
                    if (!(static_cast<float>(from) <= t && t <= static_cast<float>(to))) continue;
                    const SpriteCorners corners =
                        SpriteCornersAt(settings, sprite, t, options.width, options.height);
                    // Frames where the sprite lies wholly off the output add no place and do not
                    // widen the frame range.
                    if (!OnOutput(corners, options)) continue;
                    places.push_back(coordinate < 4 ? corners[corner].x : corners[corner].y);
                    if (first) finding.firstFrame = frame.index;
                    finding.lastFrame = frame.index;
                    first = false;
                }
                finding.rhythm = MeasureSteps(places);
                // Only a strictly steadier rhythm replaces the kept one, so on a tie the
                // lower-numbered coordinate wins, x before y.
                if (!measured || Steadier(finding.rhythm, best.rhythm)) best = finding;
                measured = true;
            }
            MotionFinding& finding = best;
            // The segment is reported even when no frame fell in it, with frames 0 to 0 and the
            // rhythm of an empty list.
            findings->push_back(finding);
        }
    }
}

}  // namespace

std::vector<MotionFinding> AnalyseMotion(const TSequence& sequence, const MotionOptions& options) {
    std::vector<MotionFinding> findings;
    const std::vector<DisplayFrame> frames = DisplayFramesOf(sequence, options.refreshRate);
    int32_t track = 0;
    // Tracks are numbered from 1 in list order, counting tracks that hold no analysed effect.
    for (const TTrack* t = sequence.firstTrack; t; t = t->next) {
        ++track;
        for (const TEffect* e = t->firstEffect; e; e = e->next) {
            // Faders are never analysed themselves; they only widen a neighbour's shown frames
            // through ShownAt.
            if (!IsActive(e) || e->IsFader()) continue;
            const bool scroll = IsScrollEffect(*e), sprites = IsSpritesEffect(*e);
            if (!scroll && !sprites) continue;
            const std::vector<DisplayFrame> shown = ShownFrames(*e, frames);
            if (scroll)
                AddScroll(*e, track, shown, options, &findings);
            else
                AddSprites(*e, track, shown, options, &findings);
        }
    }
    return findings;
}
