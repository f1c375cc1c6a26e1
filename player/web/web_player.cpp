/*
 * Runs the player in a page by wrapping one PlaybackSession. The constructor gives the session a
 * clock that reads the heard music position, a presenter that copies the session player's frame to
 * the canvas, and a factory for the Web Audio wave device. Start must succeed before
 * LoadProduction, Still or BeginRun do anything. Still draws on a separate TPlayer, while BeginRun
 * and Step drive the session's own loop.
 */
#include "player/web/web_player.h"

#include <limits>
#include <memory>

#include "frame/frame_facts.h"
#include "platform/run_tree/run_tree.h"
#include "platform/ui/message_box.h"
#include "platform/web/canvas.h"
#include "platform/web/library_table.h"
#include "platform/web/web_wave_out.h"

namespace {

void Present(const TPlayer* player) {
    if (player && player->frame)
        PresentToCanvas(player->frame->pixels, player->width, player->height);
}

}  // namespace

// The run follows the music as heard while it plays (the Web Audio device
// reports its position), the browser's clock otherwise.
WebPlayer::WebPlayer()
    : session([this] { return session.HeardClock(); },
              [this](Dc* frame) {
                  // Presents session.player's frame rather than the Dc handed in, and only when
                  // that Dc is non-null.
                  if (frame) Present(session.player);
              },
              [] { return std::make_unique<WebWaveOut>(); }) {
    session.musicFile = run_tree::kMusicFile;
}

WebPlayer::~WebPlayer() = default;

int32_t WebPlayer::Start() {
    // A repeat call after a successful Start returns the plug-in count without redoing the set-up.
    if (started_) return session.pluginManager->count;
    // Pictures and the music are named as the player finds them from its
    // folder.
    if (!run_tree::EnterProgramFolder(kWebProgramPath)) return -1;
    session.AddSequenceFile(run_tree::kFirstSequence);
    session.StartPlugins(run_tree::PluginDirectoryPrefix(kWebProgramPath), nullptr);
    if (!session.CreateSequences() || !session.CreateSurfaces()) {
        ShowMessage("Could not initialize surfaces.", "Candlewheel - Critical", MB_ICONEXCLAMATION);
        return -1;
    }
    const std::string missing = session.LoadSoundLibrary(
        run_tree::LibraryBesideProgram(kWebProgramPath, run_tree::kSoundLibrary));
    if (!missing.empty()) {
        ShowMessage(missing, "Candlewheel - Critical", MB_ICONEXCLAMATION);
        return -1;
    }
    started_ = true;
    return session.pluginManager->count;
}

bool WebPlayer::LoadProduction() {
    return started_ && session.LoadSequence(0);
}

int32_t WebPlayer::Still(uint32_t ms) {
    const TSequence* sequence = session.sequences[0];
    // INT32_MIN is the "nothing to show" value that cw_still hands back to the page.
    if (!started_ || !sequence) return std::numeric_limits<int32_t>::min();
    const int32_t position =
        PlaybackSession::PositionAt(ms, sequence->rate, sequence->StartPosition());
    // A fresh player with its own surfaces renders the still, so the session's surfaces used by a
    // run are not drawn on.
    TPlayer fresh;
    if (!fresh.CreateSurfaces(kFrameWidth, kFrameHeight))
        return std::numeric_limits<int32_t>::min();
    fresh.sequence = session.sequences[0];
    if (!fresh.RenderAt(position)) return std::numeric_limits<int32_t>::min();
    Present(&fresh);
    return position;
}

bool WebPlayer::BeginRun() {
    // Refused while a run is going, so a second call cannot restart it.
    if (!started_ || session.Running()) return false;
    const bool opened = session.OpenMusic();
    // Begin runs even when the music failed to open; the return value only reports whether
    // anything plays, and the next Step then ends the run.
    session.Begin();
    return opened && session.playing;
}

bool WebPlayer::Step() {
    if (session.Step()) return true;
    // The run is over: the next one starts from fresh effects.
    if (TSequence* sequence = session.sequences[0]) sequence->ShutDownEffects();
    return false;
}
