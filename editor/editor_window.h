// CWEditor's window: the menu, the palette of plug-ins, the preview with
// its transport, the properties of the selected effect, the ruler and the
// timeline with its playhead, and the log. It owns the document, the
// plug-ins, the frame composer and the music.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/document.h"
#include "editor/file_watch.h"
#include "editor/timeline_grid.h"
#include "editor/timeline_moves.h"
#include "editor/waveform.h"
#include "platform/ui/fltk_timeline_box.h"
#include "platform/ui/message_box.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/player.h"
#include "player/session/playback_session.h"

class Fl_Button;
class Fl_Box;
class Fl_Double_Window;
class Fl_Window;
class Fl_Menu_Bar;
class Fl_Scroll;
class Fl_Scrollbar;
class LogPane;
class LoggingMessageBoxes;
class PaletteView;
class PreviewView;
class PropertiesPanel;
class RulerView;
class EditorMainWindow;
class ExportProgressWindow;
class VideoExport;
class TTrack;
class PluginWatcher;

// What an effect box shows beside its plug-in's name: the first picture it
// names, else its first colour as "#RRGGBB" (timeline_gestures.cpp).
std::function<std::string(const TEffect&)> EffectLabeller();

struct EditorOptions {
    // The plug-in folder, ending in "/".
    std::string pluginPrefix;
    // The music played with the sequence; empty: none.
    std::string musicFile;
    std::string soundLibrary = "audiodec.so";
    // The player whose capture exports videos (empty: CWPlayer beside this
    // program).
    std::string playerProgram;
    // The boxes the user answers (FLTK dialogs when null); every message
    // also goes to the log.
    MessageBoxes* dialogs = nullptr;
    // Asks for a file (the FLTK file chooser when unset): title, pattern,
    // current name, whether a new file may be named; empty when cancelled.
    std::function<std::string(const std::string& title, const std::string& pattern,
                              const std::string& current, bool create)>
        chooseFile;
};

class EditorWindow {
public:
    explicit EditorWindow(const EditorOptions& options);
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    void Show();
    // Opens a file after asking about unsaved changes; false when it was
    // not read whole or not opened.
    bool Open(const std::string& path);
    void NewDocument();
    // Save (the document's own file; Save As without one) and Save As.
    int32_t SaveFile();
    int32_t SaveFileAs(const std::string& path);
    bool Undo();
    bool Redo();
    void DeleteSelected();
    void ToggleSelected();
    void DuplicateSelected();
    void AboutSelected();
    void Check();
    void ReinitialiseAll();
    // Zoom by two around a pixel of the timeline (the playhead when < 0).
    void ZoomIn(int anchorX = -1);
    void ZoomOut(int anchorX = -1);
    // The whole sequence in the view.
    void ZoomToFit();
    void ScrollTo(int32_t pixels);
    void SetPlayhead(int32_t position);
    int32_t Playhead() const { return playhead_; }
    void PlayPause();
    bool Playing() const { return session_.Running(); }
    // Renders the frame at the playhead into the preview now.
    void RenderPreview();
    // Scrubs through the range in steps as fast as the preview follows;
    // frames per second.
    double MeasureScrub(int32_t from, int32_t to, int steps);
    // The window's pixels as a PNG file.
    bool SaveScreenshot(const std::string& path);
    // Asks before unsaved changes are lost: Save, Discard or Cancel; true
    // when the editor may go on (saved or discarded).
    bool ConfirmDiscard();
    void Close();

    Fl_Double_Window* Window() const;
    EditorDocument& Document() { return *document_; }
    TSequence* Sequence() const { return document_->Sequence(); }
    TPluginManager& Plugins() { return manager_; }
    PaletteView& Palette() { return *palette_; }
    PropertiesPanel& Properties() { return *properties_; }
    FltkTimelineBox& Box() { return *box_; }
    FltkTimelineForm& Form() { return *form_; }
    RulerView& Ruler() { return *ruler_; }
    PreviewView& Preview() { return *preview_; }
    LogPane& Log() { return *log_; }
    SoundHost& Sound() { return sound_; }
    // The music's waveform under the ruler.
    const Waveform& MusicWaveform() const { return waveform_; }
    // Renders done since the window was made.
    int64_t FramesRendered() const { return framesRendered_; }

    // Used by the window class and the menu.
    bool HandleKey(int key, int state);
    // A menu or a dialog is open: no key or timer changes the document or
    // the window's widgets meanwhile.
    bool MenuOrDialogOpen() const;
    // Keys go to the timeline: the last click was on it, or the pointer is
    // over it and no text field has the focus.
    bool TimelineActive() const;
    void Relayout();
    void OpenChosen();
    void SaveAsChosen();
    void InsertTimeAsked();
    void ShiftTrackAsked();
    // Time typed in seconds, converted to timeline units exactly (whatever
    // the zoom): inserted (taken away when negative) at the playhead on every
    // track, or the rest of the selected effect's track shifted by it. What
    // cannot be done is refused with a message; what is done is logged.
    bool InsertTimeTyped(const std::string& seconds);
    bool ShiftTrackTyped(const std::string& seconds);
    void ChooseMusic();
    void DescribePlugins();
    void ShowKeys();
    // Writes the document as it stands into a video file (MP4) in the
    // background, with a window showing progress and Cancel; false when it
    // could not start (the log says why).
    bool ExportVideo(const std::string& out, int framesPerSecond = 60, int width = 1280,
                     int height = 960);
    void ExportVideoChosen();
    VideoExport& Export() { return *export_; }
    ExportProgressWindow* ExportWindow() const { return exportWindow_.get(); }
    // Looks for rebuilt plug-in libraries (reloaded at once, logged) and a
    // changed text file; the poll timer calls it twice a second.
    void PollFiles();

    // The beat grid of the sequence's tempo at the chosen step.
    TimelineGrid Grid() const;
    GridDivision GridStep() const { return gridDivision_; }
    void SetGridStep(GridDivision division);
    // "BPM [BEATS PER BAR [FIRST BEAT POSITION]]", e.g. "125 4 0"; one undo
    // step; false after a message.
    bool SetTempoTyped(const std::string& text);
    void TempoAsked();
    // The selected effects (the one last clicked among them), in timeline
    // order; Ctrl+click and a rubber band add to them.
    std::vector<TEffect*> SelectedEffects() const;
    void SelectEffects(const std::vector<TEffect*>& effects);
    // The selection moved by units and tracks as one undo step; a place where
    // it does not fit is refused (said in the log) and nothing moves.
    bool MoveSelected(int64_t units, int32_t tracks);
    // By one grid step (direction -1 or 1; a pixel's worth without a grid).
    bool NudgeSelected(int direction);
    void CopySelected();
    void CutSelected();
    // At the playhead (on the grid), on the tracks they were copied from.
    bool PasteAtPlayhead();
    // Markers: one at the playhead (named "marker N"), the playhead to the
    // next or previous one.
    void AddMarker();
    void JumpToMarker(int direction);
    // Renames the marker at the playhead (one undo step); false without one.
    bool NameMarkerTyped(const std::string& name);
    void NameMarkerAsked();
    // The loop play returns by: from the selection's start to its end, or
    // set at the playhead as its start (in) or end (out); cleared with none.
    void LoopSelection();
    void SetLoopIn();
    void SetLoopOut();
    void ClearLoop();
    // The selected effect's track: muted or soloed for the preview and play
    // (not stored, the effects' switches untouched), or named.
    void ToggleMute();
    void ToggleSolo();
    bool NameTrackTyped(const std::string& name);
    void NameTrackAsked();
    bool Looping() const { return loopEnd_ > loopStart_; }
    int32_t LoopStart() const { return loopStart_; }
    int32_t LoopEnd() const { return loopEnd_; }

private:
    void BuildWindow();
    void Wire();
    void SequenceReplaced(TSequence* sequence);
    void Changed();
    // After undo or redo.
    bool Stepped(bool stepped, const char* done, const char* nothing);
    bool ApplyChange(const std::function<bool()>& change);
    void SelectionChanged();
    void UpdateMarks();
    void UpdateTitle();
    void UpdateScrollbar();
    void UpdateBoxSize();
    void UpdateStatus();
    void ScheduleRender();
    void Note(const std::string& line);
    TEffect* Selected() const;
    bool Alive(const TEffect* effect) const;
    void PaintBoxMouse(TimelinePaintBox* box, BoxMouse what, int button);
    void BackgroundMouse(BoxMouse what, int button, int x, int y);
    void Wheel(int dx, int dy, int x);
    void DrawTracks(int ox, int oy, int w, int h);
    void DrawPlayhead(int ox, int oy, int w, int h);
    void Zoom(int32_t factor, int32_t divide, int anchorX);
    // Seconds as text in timeline units; false after a message.
    bool UnitsOfSeconds(const std::string& text, const char* caption, int64_t* units);
    // The checked time operations, logged.
    bool InsertTimeUnits(int32_t position, int64_t units);
    bool ShiftTrackUnits(TTrack* track, int32_t position, int64_t units);
    std::string Amount(int64_t units) const;
    std::string ChooseFile(const std::string& title, const std::string& pattern,
                           const std::string& current, bool create);
    // Play: one pass of the session's loop per timer call; each frame it
    // composes comes to ShowPlayedFrame.
    void PlayStep();
    void ShowPlayedFrame(Dc* frame);
    void StopPlaying();
    static void RenderSoon(void* self);
    static void PlayStepSoon(void* self);
    static void PollFilesSoon(void* self);
    static void PollExportSoon(void* self);
    void PollExport();
    // The open text changed on disk: reloaded (asked first over unsaved
    // edits), or refused with its mistake in the log.
    void TextChangedOnDisk();
    // The waveform of the music chosen, computed in the background.
    void StartWaveform();
    void DrawWaveform(int x, int y, int w, int h);
    // Every event of the program passes here first (FLTK's dispatch).
    static int Dispatch(int event, Fl_Window* window);
    bool TimelineKey(int key);
    // Gestures on the timeline (timeline_gestures.cpp).
    bool GestureKey(int key, int state);
    void BeginBodyDrag(TEffect* effect);
    void FollowBodyDrag();
    void EndBodyDrag();
    void SnapDraggedEdge();
    void SnapInserted(TEffect* effect);
    void DrawGestures(int ox, int oy, int w, int h);
    void DrawGrid(int ox, int oy, int w, int h);
    void BeginRubberBand(int x, int y);
    void EndRubberBand();
    // Pointer position in the box's coordinates.
    int BoxX() const;
    int BoxY() const;
    void StartSessionAt(int32_t position);
    void UpdateSilenced();
    void DrawTrackHeaders(int ox, int oy);
    bool InTimeline(int x, int y) const;

    EditorOptions options_;
    // The plug-ins, the frame composer, the music and the play loop; the
    // document's sequence is lent to it.
    PlaybackSession session_;
    TPluginManager& manager_ = *session_.pluginManager;
    SoundHost& sound_ = session_.sound;
    TPlayer& player_ = *session_.player;
    std::unique_ptr<MessageBoxes> ownDialogs_;
    std::unique_ptr<EditorMainWindow> window_;
    Fl_Menu_Bar* menu_ = nullptr;
    PaletteView* palette_ = nullptr;
    PreviewView* preview_ = nullptr;
    Fl_Button* playButton_ = nullptr;
    Fl_Box* positionLabel_ = nullptr;
    Fl_Box* rateLabel_ = nullptr;
    PropertiesPanel* properties_ = nullptr;
    RulerView* ruler_ = nullptr;
    Fl_Scroll* trackScroll_ = nullptr;
    Fl_Scrollbar* hScroll_ = nullptr;
    LogPane* log_ = nullptr;
    std::unique_ptr<LoggingMessageBoxes> boxes_;
    std::unique_ptr<ScopedMessageBoxes> boxesScope_;
    std::unique_ptr<FltkTimelineBox> box_;
    std::unique_ptr<FltkTimelineForm> form_;
    std::unique_ptr<EditorDocument> document_;
    std::unique_ptr<PluginWatcher> pluginWatcher_;
    FileWatch textWatch_;  // the document's text file
    Waveform waveform_;
    std::unique_ptr<VideoExport> export_;
    std::unique_ptr<ExportProgressWindow> exportWindow_;
    bool waveformShown_ = false;  // drawn since it was ready
    std::vector<float> waveLow_, waveHigh_;

    int32_t playhead_ = 0;
    // The effects marked (selected, under the playhead); every mark is in it
    // while marksKnown_ holds (a change clears it).
    std::vector<TEffect*> marked_;
    bool marksKnown_ = false;
    bool renderPending_ = false;
    int64_t framesRendered_ = 0;
    double frameMilliseconds_ = 0;
    // An edge drag in progress: the effect and its range when it began.
    TEffect* dragged_ = nullptr;
    int32_t dragStart_ = 0;
    int32_t dragEnd_ = 0;
    // Where on the dragged edge the pointer took hold, in pixels.
    int edgeGrab_ = 0;
    // A drag over the empty timeline with Shift (insert time) or Ctrl (shift
    // the rest of a track).
    enum class Guide { Off, InsertTime, ShiftTrack };
    Guide guide_ = Guide::Off;
    int guideX0_ = 0, guideY0_ = 0, guideX1_ = 0;
    // The last click in the window was on the ruler, the tracks or their
    // scroll bar.
    bool clickedTimeline_ = true;

    GridDivision gridDivision_ = GridDivision::Beat;
    // The selection beyond the selected effect; pointers are checked against
    // the sequence before use.
    std::vector<TEffect*> selection_;
    EffectClipboard clipboard_;
    // A body drag: the effects moved, where the pointer took hold, and the
    // move it would make now.
    std::vector<TEffect*> bodyDragged_;
    TEffect* bodyGrip_ = nullptr;
    int bodyX0_ = 0, bodyY0_ = 0;
    int64_t bodyUnits_ = 0;
    int32_t bodyTracks_ = 0;
    bool bodyMoved_ = false;
    // A rubber band over the empty timeline (box coordinates).
    bool banding_ = false;
    int bandX0_ = 0, bandY0_ = 0, bandX1_ = 0, bandY1_ = 0;
    int32_t loopStart_ = 0, loopEnd_ = 0;
};
