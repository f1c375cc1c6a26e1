// A playback session: what a run holds (the plug-ins, the sequences, the
// frame composer and the music) and the one loop that plays it. The launcher's
// display runs, the capture and the editor's play all run this loop; each
// brings its own clock, its own way to show a frame and its own wave device.
//
// One pass of the loop (Step): clock -> position -> compose the frame ->
// present it -> feed the music -> release the effects that have passed ->
// deliver pending events. A sequence that ends hands over to the next one;
// the run is over after the last.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/clock/music_clock.h"
#include "platform/wave/wave_out.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/effects_ahead.h"
#include "player/sequence/player.h"
#include "player/sequence/sequence.h"
#include "player/sound/sound_host.h"

struct Dc;
class FrameStats;
class PluginNoticesToStandardError;
class TemporaryFolder;

class PlaybackSession {
public:
    static constexpr int kMaxSequences = 256;
    static constexpr int kNameSize = 256;
    // Assumed where the display does not say.
    static constexpr int kDefaultRefreshRate = 60;

    // The millisecond counter the run follows (wrapping).
    using Clock = std::function<uint32_t()>;
    // Shows a composed frame (null when none was composed).
    using Present = std::function<void(Dc* frame)>;
    using WaveOutFactory = std::function<std::unique_ptr<WaveOutDevice>()>;

    PlaybackSession(Clock clock, Present present, WaveOutFactory createWaveOut);
    ~PlaybackSession();
    PlaybackSession(const PlaybackSession&) = delete;
    PlaybackSession& operator=(const PlaybackSession&) = delete;

    // ---- start-up

    // A sequence file of any form: compiled (.cwk), plain (.cws) or text
    // (.toml, built into a compiled file when it is loaded).
    void AddSequenceFile(const char* name);
    // Plays sequence (when given) as the only one, with music (when given)
    // instead of the bundled production; before the start-up.
    void SetProduction(const std::string& sequence, const std::string& music);
    // Hands the session a sequence it plays but does not own, as the only one.
    void Lend(TSequence* sequence);
    // Scans the plug-in folder (prefix ends in "/"); status sees each file.
    void StartPlugins(const std::string& prefix, StatusControl* status);
    // An empty sequence of four tracks for every file; false when one cannot
    // be made.
    bool CreateSequences();
    // The frame composer's surfaces at the frame size, on the first
    // sequence; false when they cannot be made.
    bool CreateSurfaces();
    // Loads entry index of sequences from its file name; a file that does not
    // open is named in a notice. False when it did not load.
    bool LoadSequence(int32_t index);
    // Binds the music library; empty on success, else the notice.
    std::string LoadSoundLibrary(const std::string& libraryPath);
    // Frame index of count at evenly spaced positions of the current
    // sequence, from its start; null when none was composed.
    Dc* PreviewFrame(int index, int count);

    struct StartUpSteps {
        std::string pluginPrefix;
        std::string soundLibraryPath;
        // Status texts as the work goes on ("Loading sequence..."), and each
        // plug-in file as it is scanned.
        std::function<void(const char* text)> status;
        StatusControl* scanStatus = nullptr;
        // Each preview frame as it is composed.
        int previewCount = 8;
        std::function<void(int index, Dc* frame)> preview;
    };
    // The whole start-up work in the launcher's order: plug-ins, sequences,
    // surfaces, the first sequence, the music library, the previews. A
    // failure is shown (a critical box, or the library's notice) and gives
    // false: the program cannot run the production.
    bool StartUp(const StartUpSteps& steps);

    // ---- the music

    // Opens the music before a run (anything it asks comes now, off the
    // run's clock); the run's first sequence only starts it playing. False
    // when no wave device opened: the run then plays nothing.
    bool OpenMusic();

    // ---- the run

    static constexpr int32_t kFromStart = INT32_MIN;
    // Starts the run at sequence first, from position from (the sequence's
    // start by default); the clock starts here.
    void Begin(int32_t first = 0, int32_t from = kFromStart);
    // One pass of the loop; false once the run is over (the music stopped).
    bool Step();
    // The whole run from sequence first: Begin, then Step until it is over.
    void Run(int32_t first = 0);
    // Ends the run after the frame being made; no later sequence is reached.
    void Stop();
    // Ends the run now and stops the music.
    void End();
    bool Running() const { return running_; }
    // The position of the frame last composed.
    int32_t Position() const { return position_; }
    // The position elapsed milliseconds after start at rate (timeline units
    // a millisecond), truncated as the run computes it; a rate from a damaged
    // file cannot push it outside int32.
    static int32_t PositionAt(uint32_t elapsed, float rate, int32_t start);

    // A clock for runs that show their frames as they come: the music as
    // heard while it plays (smoothed by musicClock), else the millisecond
    // clock.
    uint32_t HeardClock();

    // The run's clock; replaceable (a clock that follows the music, a
    // virtual one).
    Clock clock;
    Present present;
    // Lets the windows deliver their events after each frame.
    std::function<void()> pumpEvents;
    // When set, every frame shown is noted.
    FrameStats* frameStats = nullptr;
    // Refreshes per second of the display the run shows on (0: not known).
    // Effects due within the coming second are prepared after each frame
    // while half a refresh is left.
    int refreshRate = 0;
    MusicClock musicClock;
    // A long load's progress in percent.
    std::function<void(int32_t percent)> onLoadProgress;

    // The music a run plays from the player's folder; empty: none.
    std::string musicFile;
    int32_t musicRate = SoundHost::kMusicRate;
    // Decoded and dropped before it plays (a run that starts later on).
    uint32_t musicSkipMilliseconds = 0;
    // A run whose music does not start plays nothing (the launcher); else it
    // plays without music (the editor).
    bool musicRequired = true;

    TPluginManager* pluginManager = nullptr;
    TPlayer* player = nullptr;
    SoundHost sound;
    std::atomic<int32_t> playing{0};
    char sequenceFiles[kMaxSequences][kNameSize];
    int32_t sequenceCount = 0;
    TSequence* sequences[kMaxSequences] = {};
    int32_t currentSequence = 0;
    // OpenMusic's outcome for the next run: 1 opened, 0 failed (its notice
    // shown), -1 not done; the run's first sequence takes it.
    int32_t soundOpenedForRun = -1;

private:
    // Starts playing the current sequence from position from.
    void EnterSequence(int32_t from);
    // On to the next sequence; false when the run is over.
    bool Advance();
    int RefreshRate() const { return refreshRate > 0 ? refreshRate : kDefaultRefreshRate; }

    bool lent_ = false;  // sequences[0] belongs to the caller
    bool running_ = false;
    bool stopped_ = false;
    uint32_t startTime_ = 0;
    int32_t start_ = 0;
    int32_t end_ = 0;
    float rate_ = 0;
    int32_t position_ = 0;
    EffectsAhead ahead_;
    int32_t comingSecond_ = 0;  // in timeline units
    std::unique_ptr<PluginNoticesToStandardError> notices_;
    std::unique_ptr<TemporaryFolder> textBuilds_;  // compiled files built from text
};
