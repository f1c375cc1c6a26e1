// The timeline model: a sequence of tracks, each a sorted chain of effects.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugin_interface/plugin_interface.h"

class TBlockFile;
class TEffect;
class TPlugin;
class TPluginManager;
class TSequence;
class TimelineBox;
class TimelineCanvas;
class TimelineForm;
class TimelinePaintBox;
class TimelineShape;

// Told how many of a file's effects a load has read (every so often, and once
// at the end), so a long load can show its progress.
using LoadProgress = std::function<void(int32_t read, int32_t total)>;

// The music's beat, as the editor's grid has it (the text form keeps it; the
// player does not use it). No tempo while bpm is 0.
struct SequenceTempo {
    double bpm = 0;
    int32_t beatsPerBar = 4;
    int32_t firstBeat = 0;  // timeline position of a bar's first beat
    bool operator==(const SequenceTempo&) const = default;
};

// A named position of the timeline (the editor's; kept by the text form).
struct SequenceMarker {
    std::string name;
    int32_t position = 0;
    bool operator==(const SequenceMarker&) const = default;
};

class TTrack {
public:
    explicit TTrack(TSequence* sequence);
    virtual ~TTrack();
    TTrack(const TTrack&) = delete;
    TTrack& operator=(const TTrack&) = delete;

    void InsertAfter(TTrack* after);
    void Relayout();
    int32_t Index() const;
    int32_t FirstStart() const;
    int32_t LastEnd() const;
    TEffect* EffectAt(int32_t position) const;
    TEffect* EffectBefore(int32_t position) const;

    // Editor: the separator line, made, placed and deleted with the track.
    void CreateVisual();
    void PlaceVisual();
    void DeleteVisual();

    TimelineShape* shape = nullptr;  // editor: separator line
    TSequence* sequence;
    TTrack* next = nullptr;
    TTrack* prev = nullptr;
    TEffect* firstEffect = nullptr;
    int32_t effectCount = 0;
    int32_t height = 64;
    int32_t top = 0;
    // The text form's comment lines standing before the track's [[track]]
    // line, each ending in a newline; kept through edits.
    std::string comment;
    // The editor's name for the track (the text form keeps it).
    std::string name;
    // Editor: muted, soloed, and left out of the frame (muted, or another
    // track soloed); never stored.
    bool muted = false;
    bool soloed = false;
    bool silenced = false;
    // Look-up hints: the effect last found by EffectAt or EffectBefore, and
    // the last effect as LastEnd last found it.
    mutable TEffect* hint = nullptr;
    mutable TEffect* tail = nullptr;
    // Every effect before this one has been released (ReleasePassedEffects
    // walks back no further); null when nothing is known.
    TEffect* releasedBefore = nullptr;

private:
    // The last effect whose start is at or before position, walking from the
    // hint (the chain is sorted by start).
    TEffect* LastStartingBy(int32_t position) const;
};

class TEffect {
public:
    explicit TEffect(TTrack* track);
    virtual ~TEffect();
    TEffect(const TEffect&) = delete;
    TEffect& operator=(const TEffect&) = delete;

    void InsertAfter(TEffect* after);
    void Remove();
    // Takes the effect off its track's chain without deleting it, and puts
    // it on a track (its own or another) behind EffectBefore(start); the
    // caller fits it once every effect it moves is in place.
    void Detach();
    void AttachTo(TTrack* owner);
    void Fit();
    // Binds plug-in number index of the manager and gives it fresh settings.
    void BindPlugin(TPluginManager* manager, int32_t index);
    int32_t SpanStart() const;
    int32_t SpanLength() const;
    int32_t GapLength() const;
    bool IsFader() const;

    // Editor: the effect's visual and its handlers (x, y within the visual).
    void CreateVisual();
    void PlaceVisual();
    void DeleteVisual();
    void Paint(TimelineCanvas& canvas);
    void MouseMove(int32_t x, int32_t y);
    void MouseDown(int32_t button, int32_t x, int32_t y);
    void MouseUp(int32_t button, int32_t x, int32_t y);

    TimelinePaintBox* paintBox = nullptr;  // editor: the effect's visual
    int32_t dragMode = 0;
    TTrack* track;
    TEffect* next = nullptr;
    TEffect* prev = nullptr;
    TPlugin* plugin = nullptr;
    int32_t start = 0;
    int32_t end = 0;
    int32_t enabled = 1;
    int32_t initialised = 0;
    int32_t needsInit = 1;
    int32_t opacity = 255;
    int32_t blendMode = 0;
    int32_t displayFlags = 0;
    PluginSettings* settings = nullptr;  // owned, settings size bytes
    // The text form's comment lines standing before the effect's
    // [[track.effect]] line, each ending in a newline; kept through edits.
    std::string comment;
};

class TSequence {
public:
    TSequence();
    virtual ~TSequence();
    TSequence(const TSequence&) = delete;
    TSequence& operator=(const TSequence&) = delete;

    int32_t StartPosition() const;
    int32_t EndPosition() const;
    TTrack* LastTrack() const;
    TTrack* TrackAtStoredIndex(int32_t n) const;
    TTrack* TrackAtY(int32_t y) const;
    void ShutDownEffects();
    void ReleasePassedEffects(int32_t position);
    // Appends a track behind the last one (the first becomes firstTrack).
    TTrack* AppendTrack();

    // Fills this fresh sequence from a sequence file, matching every stored
    // effect to a plug-in of manager; keeps the file open. 1, or 0 when the
    // file did not load whole: a damaged file keeps (and keeps open) what
    // came before the damage, other failures keep the effects made before.
    int32_t Load(const char* path, TPluginManager* manager, const LoadProgress& progress = {});
    // Writes the sequence; ".cwk" (and ".cwc") the compiled form with the
    // pictures embedded. 1 written, 2 declined, 0 failed (an existing file
    // is then left as it was).
    int32_t Save(const char* path);

    // Timeline editing (an editor attached through CreateInterface).
    void CreateInterface(TimelineBox* editorBox, TimelineForm* editorForm);
    // 1 nothing inserted (a track may have been made), 2 no room, 3 inserted.
    int32_t InsertEffectAt(int32_t x, int32_t y, int32_t pluginIndex, TPluginManager* manager);
    void Zoom(int32_t factor, int32_t divide);
    void SetScroll(int32_t x);
    bool ShiftTrackAfter(int32_t x, int32_t y, int32_t dx);
    bool InsertTime(int32_t x, int32_t dx);
    // The same in timeline units, checked: units of time inserted at position
    // on every track (the effect covering it grows, later ones move), or
    // with units < 0 taken away there, only where that time is free on every
    // track. False with the reason in *why when it cannot be done; nothing
    // changes then.
    bool InsertTimeAt(int32_t position, int64_t units, std::string* why);
    // Moves every effect of the track that starts after position by units;
    // back only as far as the time before them is free.
    bool ShiftTrackFrom(TTrack* track, int32_t position, int64_t units, std::string* why);
    void Check(std::vector<std::string>& lines) const;
    void ReinitialiseEffects();
    // The timeline position at pixel x of the box, and the pixel of a position.
    int32_t PositionOfPixel(int32_t x) const;
    int32_t PixelOfPosition(int32_t position) const;

    TimelineBox* box = nullptr;    // editor
    TimelineForm* form = nullptr;  // editor
    TEffect* selectedEffect = nullptr;
    int32_t scroll = 0;
    int32_t zoom = 32;
    float rate = 0.0625f;
    TBlockFile* blockFile = nullptr;  // owned
    // Where Save reads a picture it embeds, by the name the effect uses; the
    // name itself when unset.
    std::function<std::string(const std::string& name)> picturePath;
    // Editor: a short label an effect box shows beside its plug-in's name
    // (a picture's name, or a colour as "#RRGGBB"); unset: none.
    std::function<std::string(const TEffect& effect)> effectLabel;
    TTrack* firstTrack = nullptr;
    int32_t trackCount = 0;
    // The text form's comment lines before its first key (blank lines
    // included), and the comment after the rate; kept through edits.
    std::string headerComment;
    std::string rateComment;
    SequenceTempo tempo;
    std::vector<SequenceMarker> markers;  // in order of position
};

// Allocates a zero-filled settings block of size bytes (at least the two
// leading words); freed with FreeSettings.
PluginSettings* AllocateSettings(int32_t size);
void FreeSettings(PluginSettings* settings);

// A 64-bit difference or sum of positions, clamped to the position range.
int32_t ClampToPosition(int64_t value);
