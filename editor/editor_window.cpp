/*
 * The editor's main window, built with FLTK. It lays out a menu bar, a plug-in palette, a preview
 * with its play controls, a properties panel, a ruler, a scrolled timeline box, a horizontal
 * scrollbar and a log. It wires each menu item and widget callback to a method here, and an
 * EditorDocument owns the sequence and its undo history. Every edit runs as a closure through
 * ApplyChange, which commits it in the document and then refreshes marks, sizes, scrollbar, title,
 * properties and preview in Changed. Previews render on a zero-delay timeout, play advances on a
 * repeating timeout, and a half-second poll reloads rebuilt plug-ins and a text file changed on
 * disk. A process-wide dispatcher sends keys to the timeline, to undo and redo, or to the toolkit.
 */
#include "editor/editor_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "editor/effect_editing.h"
#include "editor/export_progress.h"
#include "editor/export_video.h"
#include "editor/file_dialog.h"
#include "editor/key_routing.h"
#include "editor/log_pane.h"
#include "editor/palette_view.h"
#include "editor/picture_check.h"
#include "editor/preview_view.h"
#include "editor/properties_panel.h"
#include "editor/ruler_view.h"
#include "frame/frame_facts.h"
#include "platform/clock/clock.h"
#include "platform/devices/platform_devices.h"
#include "platform/dynlib/dynlib.h"
#include "platform/png/png_writer.h"
#include "platform/ui/fltk_message_boxes.h"
#include "player/plugin_host/plugin.h"
#include "player/plugin_host/plugin_watcher.h"
#include "player/sequence/plugin_reload.h"
#include "player/sequence/sequence.h"

namespace fs = std::filesystem;

namespace {

// How often rebuilt plug-ins and a changed text file are looked for.
constexpr double kPollInterval = 0.5;
// The window's starting size; the layout stacks menu, top row, ruler, tracks, scrollbar and log
// from top to bottom at these heights.
constexpr int kWindowW = 1280;
constexpr int kWindowH = 900;
constexpr int kMenuH = 25;
constexpr int kTopH = 410;
constexpr int kPaletteW = 240;
constexpr int kPreviewW = 500;
constexpr int kRulerH = 26;
constexpr int kScrollbarH = 16;
constexpr int kLogH = 150;
// The tracks get what the other rows leave: 900 - 25 - 410 - 26 - 16 - 150 = 273 pixels.
constexpr int kTrackAreaH = kWindowH - kMenuH - kTopH - kRulerH - kScrollbarH - kLogH;
// Pixels moved per wheel notch or arrow key; also the scrollbar's line size, so both scroll by the
// same step.
constexpr int kWheelScrollPixels = 40;
// Bits OR'd into an effect's displayFlags by UpdateMarks: the marker bit for selected effects, the
// hatch bit for effects under the playhead; other bits of displayFlags are kept.
constexpr int kMarkerFlag = 2;
constexpr int kHatchFlag = 4;
// Play draws a frame per display refresh at most.
constexpr double kPlayInterval = 1.0 / 60;
// A tab separates the filters; the first one takes all four sequence extensions at once.
const char* const kSequencePattern =
    "Sequences (*.{cwk,cws,cwc,toml})\tCompiled (*.cwk)\tPlain (*.cws)\tText (*.toml)\tAll files "
    "(*)";

// The editor whose window the events of the program are for.
EditorWindow* dispatchEditor = nullptr;
// The dispatcher in place before Dispatch was installed; the destructor puts it back.
Fl_Event_Dispatch previousDispatch = nullptr;

// info.name is a fixed-size array that need not end in a zero, so strnlen bounds the read to the
// array's size; a null plug-in gets a placeholder text.
std::string PluginName(const TPlugin* plugin) {
    if (!plugin) return "(no plug-in)";
    return std::string(plugin->info.name, strnlen(plugin->info.name, sizeof plugin->info.name));
}

}  // namespace

// The main window: keys the menu does not take, closing and resizing.
class EditorMainWindow : public Fl_Double_Window {
public:
    // Holds the editor only to call back into it; the editor owns this window.
    EditorMainWindow(EditorWindow* editor, int w, int h)
        : Fl_Double_Window(w, h, "CWEditor"), editor_(editor) {}
    // Returning 1 ends the event here; keys HandleKey refuses, and every key while a menu or
    // dialog is open, get the window's own handling.
    int handle(int event) override {
        if (event == FL_SHORTCUT && !editor_->MenuOrDialogOpen() &&
            editor_->HandleKey(Fl::event_key(), Fl::event_state()))
            return 1;
        return Fl_Double_Window::handle(event);
    }
    // The base class moves children by the resizable rules; Relayout then sets the ruler's width,
    // the box's size and the scrollbar, which those rules do not cover.
    void resize(int x, int y, int w, int h) override {
        Fl_Double_Window::resize(x, y, w, h);
        editor_->Relayout();
    }

private:
    EditorWindow* editor_;
};

// The order of steps matters: BuildWindow creates log_, which the logging message boxes need, and
// box_ and form_, which the document needs. Wire and the first SequenceReplaced run only once the
// document exists. The session's lambdas capture this, so the session must not call them after the
// editor is gone.
EditorWindow::EditorWindow(const EditorOptions& options)
    : options_(options),
      session_([this] { return session_.HeardClock(); },
               [this](Dc* frame) { ShowPlayedFrame(frame); }, CreateWaveOutDevice) {
    // Play goes on without music when the music does not start.
    session_.musicRequired = false;
    // Without dialogs from the options the editor makes its own; ownDialogs_ keeps them alive as
    // long as options_ points at them.
    if (!options_.dialogs) {
        ownDialogs_ = std::make_unique<FltkMessageBoxes>();
        options_.dialogs = ownDialogs_.get();
    }
    session_.CreateSurfaces();
    BuildWindow();
    // Message boxes shown from here on are also written to the log pane.
    boxes_ = std::make_unique<LoggingMessageBoxes>(options_.dialogs, log_);
    boxesScope_ = std::make_unique<ScopedMessageBoxes>(boxes_.get());

    // Plug-ins are loaded from the prefix before the count is logged and before any sequence uses
    // them.
    session_.StartPlugins(options_.pluginPrefix, nullptr);
    Note("Plug-ins: " + std::to_string(manager_.count) + " from " + options_.pluginPrefix);
    // The plug-ins run from copies of their files: a rebuild may then write
    // over a library in the folder, also in place, while it is in use.
    for (int32_t i = 0; i < manager_.count; ++i) manager_.Reload(manager_.At(i));
    // The watcher is made after the reload loop, so it watches the manager's plug-ins as they now
    // run.
    pluginWatcher_ = std::make_unique<PluginWatcher>(&manager_);
    // First tick of the file poll; PollFilesSoon re-arms itself every time.
    Fl::add_timeout(kPollInterval, PollFilesSoon, this);
    const std::string failure = session_.LoadSoundLibrary(options_.soundLibrary);
    if (!failure.empty()) Note(failure + " Play runs without music.");
    // Does nothing until a music file and a sound library path are both known.
    StartWaveform();

    // The document builds its sequence's visuals on box_ and form_, so BuildWindow must have run
    // first.
    document_ = std::make_unique<EditorDocument>(&manager_, box_.get(), form_.get());
    document_->onSequenceReplaced = [this](TSequence* sequence) { SequenceReplaced(sequence); };
    Wire();
    // The callback was set after the document built its first sequence, so that sequence is set up
    // here by hand, by the same path New and Open take later.
    SequenceReplaced(document_->Sequence());
    // Only the first editor installs the dispatcher; a later editor made while one holds it gets
    // no key routing of its own, and Dispatch always serves dispatchEditor.
    if (!dispatchEditor) {
        previousDispatch = Fl::event_dispatch();
        Fl::event_dispatch(Dispatch);
        dispatchEditor = this;
    }
}

// Teardown runs in order: the dispatcher goes back first so no event reaches a half-torn editor,
// play stops, every callback that captured this is cleared and every timeout removed, and only
// then are the widgets destroyed.
EditorWindow::~EditorWindow() {
    if (dispatchEditor == this) {
        Fl::event_dispatch(previousDispatch);
        dispatchEditor = nullptr;
    }
    StopPlaying();
    box_->onPaintBoxMouse = nullptr;
    box_->onBackgroundMouse = nullptr;
    box_->onWheel = nullptr;
    box_->onDrawBackground = nullptr;
    box_->onDrawOverlay = nullptr;
    ruler_->onDrawBackground = nullptr;
    waveform_.Clear();
    form_->entries = nullptr;
    Fl::remove_timeout(RenderSoon, this);
    Fl::remove_timeout(PlayStepSoon, this);
    Fl::remove_timeout(PollFilesSoon, this);
    Fl::remove_timeout(PollExportSoon, this);
    export_.reset();  // a capture under way is stopped
    exportWindow_.reset();
    // The session holds the sequence lent by SequenceReplaced; it lets go before the document,
    // which owns that sequence, is destroyed.
    session_.Lend(nullptr);
    // The sequence's visuals go before the box, the box before its window.
    document_.reset();
    form_.reset();
    box_.reset();
    window_.reset();
    boxesScope_.reset();
}

Fl_Double_Window* EditorWindow::Window() const {
    return window_.get();
}

// Widgets made with new between begin and end become children of the open group, which deletes
// them; box_ and form_ are held here instead. The double-buffered RGB visual is asked for before
// the window exists.
void EditorWindow::BuildWindow() {
    Fl::visual(FL_DOUBLE | FL_RGB);
    window_ = std::make_unique<EditorMainWindow>(this, kWindowW, kWindowH);
    window_->begin();
    menu_ = new Fl_Menu_Bar(0, 0, kWindowW, kMenuH);

    // The top row; its resizable child is the properties panel, so extra width goes there and the
    // palette and preview keep theirs.
    auto* top = new Fl_Group(0, kMenuH, kWindowW, kTopH);
    auto* paletteTitle =
        new Fl_Box(0, kMenuH, kPaletteW, 20, "Plug-ins (choose, then click a track)");
    paletteTitle->labelsize(11);
    paletteTitle->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    auto* paletteScroll = new Fl_Scroll(0, kMenuH + 20, kPaletteW, kTopH - 20);
    paletteScroll->type(Fl_Scroll::VERTICAL);
    paletteScroll->box(FL_DOWN_BOX);
    // The palette is at least twelve rows tall, so with more room than the scroll shows it scrolls
    // vertically.
    palette_ = new PaletteView(2, kMenuH + 22, kPaletteW - 20,
                               std::max(kTopH - 24, PaletteView::kRowHeight * 12), &manager_);
    paletteScroll->end();

    // Not resizable, so the preview and its controls keep their size and place when the window
    // grows.
    auto* previewGroup = new Fl_Group(kPaletteW, kMenuH, kPreviewW, kTopH);
    preview_ = new PreviewView(kPaletteW + 10, kMenuH + 8, 480, 360);
    // The controls sit under the 360-pixel preview: 8 above it plus 360 plus 6 gives 374.
    playButton_ = new Fl_Button(kPaletteW + 10, kMenuH + 374, 80, 26, "Play");
    playButton_->tooltip("Play or pause from the playhead (Space)");
    positionLabel_ = new Fl_Box(kPaletteW + 96, kMenuH + 374, 220, 26);
    positionLabel_->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    rateLabel_ = new Fl_Box(kPaletteW + 320, kMenuH + 374, 170, 26);
    rateLabel_->align(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE);
    rateLabel_->labelsize(11);
    previewGroup->end();
    previewGroup->resizable(nullptr);

    properties_ =
        new PropertiesPanel(kPaletteW + kPreviewW, kMenuH, kWindowW - kPaletteW - kPreviewW, kTopH);
    top->end();
    top->resizable(properties_);

    const int rulerY = kMenuH + kTopH;
    // As wide as the box below, which gives up kScrollbarH to the track area's vertical scrollbar,
    // so ruler and tracks line up pixel for pixel.
    ruler_ = new RulerView(0, rulerY, kWindowW - kScrollbarH, kRulerH);
    // VERTICAL_ALWAYS keeps the vertical scrollbar shown, so the box's width of kWindowW -
    // kScrollbarH stays right at any number of tracks.
    trackScroll_ = new Fl_Scroll(0, rulerY + kRulerH, kWindowW, kTrackAreaH);
    trackScroll_->type(Fl_Scroll::VERTICAL_ALWAYS);
    trackScroll_->box(FL_FLAT_BOX);
    // Created while trackScroll_ is the open group (a group begins itself when constructed), so
    // what is made here goes inside it and scrolls vertically.
    box_ =
        std::make_unique<FltkTimelineBox>(0, rulerY + kRulerH, kWindowW - kScrollbarH, kTrackAreaH);
    trackScroll_->end();
    // Horizontal scrolling is the sequence's own scroll value set through ScrollTo, not the
    // Fl_Scroll's; this bar only drives and shows that value.
    hScroll_ =
        new Fl_Scrollbar(0, rulerY + kRulerH + kTrackAreaH, kWindowW - kScrollbarH, kScrollbarH);
    hScroll_->type(FL_HORIZONTAL);
    log_ = new LogPane(0, kWindowH - kLogH, kWindowW, kLogH);
    window_->end();
    // Extra height goes to the track area; the minimum size keeps room for the fixed rows.
    window_->resizable(trackScroll_);
    window_->size_range(1000, 760);
    form_ = std::make_unique<FltkTimelineForm>(box_.get());
}

// Each callback is a captureless lambda, which converts to FLTK's plain function pointer; this
// travels as user data and is cast back. FL_MENU_DIVIDER draws a line after that item.
void EditorWindow::Wire() {
    using Self = EditorWindow;
    menu_->add(
        "&File/&New", FL_CTRL + 'n',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->NewDocument(); }, this);
    menu_->add(
        "&File/&Open...", FL_CTRL + 'o',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->OpenChosen(); }, this);
    menu_->add(
        "&File/&Save", FL_CTRL + 's',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->SaveFile(); }, this);
    menu_->add(
        "&File/Save &As...", FL_CTRL + FL_SHIFT + 's',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->SaveAsChosen(); }, this, FL_MENU_DIVIDER);
    menu_->add(
        "&File/Choose &music...", 0,
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->ChooseMusic(); }, this);
    menu_->add(
        "&File/&Export video...", 0,
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->ExportVideoChosen(); }, this,
        FL_MENU_DIVIDER);
    menu_->add(
        "&File/&Quit", FL_CTRL + 'q', [](Fl_Widget*, void* w) { static_cast<Self*>(w)->Close(); },
        this);
    menu_->add(
        "&Edit/&Undo", FL_CTRL + 'z', [](Fl_Widget*, void* w) { static_cast<Self*>(w)->Undo(); },
        this);
    menu_->add(
        "&Edit/&Redo", FL_CTRL + 'y', [](Fl_Widget*, void* w) { static_cast<Self*>(w)->Redo(); },
        this, FL_MENU_DIVIDER);
    menu_->add(
        "&Edit/&Delete effect", FL_Delete,
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->DeleteSelected(); }, this);
    menu_->add(
        "&Edit/Switch effect on or &off", FL_CTRL + 'e',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->ToggleSelected(); }, this);
    menu_->add(
        "&Edit/D&uplicate effect", FL_CTRL + 'd',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->DuplicateSelected(); }, this);
    menu_->add(
        "&Edit/Cu&t", FL_CTRL + 'x',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->CutSelected(); }, this);
    menu_->add(
        "&Edit/&Copy", FL_CTRL + 'c',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->CopySelected(); }, this);
    menu_->add(
        "&Edit/&Paste at the playhead", FL_CTRL + 'v',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->PasteAtPlayhead(); }, this);
    menu_->add(
        "&Edit/Tempo...", 0, [](Fl_Widget*, void* w) { static_cast<Self*>(w)->TempoAsked(); },
        this);
    menu_->add(
        "&Edit/About the &plug-in...", 0,
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->AboutSelected(); }, this, FL_MENU_DIVIDER);
    menu_->add(
        "&Edit/Insert &time at the playhead...", FL_CTRL + 't',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->InsertTimeAsked(); }, this);
    menu_->add(
        "&Edit/S&hift the rest of the track...", FL_CTRL + 'r',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->ShiftTrackAsked(); }, this,
        FL_MENU_DIVIDER);
    menu_->add(
        "&Edit/&Check the sequence", FL_CTRL + 'k',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->Check(); }, this);
    menu_->add(
        "&Edit/Re&initialise every effect", 0,
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->ReinitialiseAll(); }, this);
    menu_->add(
        "&View/Zoom &in", '+', [](Fl_Widget*, void* w) { static_cast<Self*>(w)->ZoomIn(); }, this);
    menu_->add(
        "&View/Zoom &out", '-', [](Fl_Widget*, void* w) { static_cast<Self*>(w)->ZoomOut(); },
        this);
    menu_->add(
        "&View/&Whole sequence", '0',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->ZoomToFit(); }, this, FL_MENU_DIVIDER);
    // The grid steps form one radio group; Beat starts checked, matching the editor's starting
    // grid step.
    static constexpr GridDivision kSteps[] = {GridDivision::Bar, GridDivision::Beat,
                                              GridDivision::Half, GridDivision::Quarter,
                                              GridDivision::Eighth};
    for (GridDivision step : kSteps) {
        const std::string label = std::string("&View/&Grid/") + TimelineGrid::DivisionName(step);
        menu_->add(
            label.c_str(), 0,
            [](Fl_Widget* widget, void* w) {
                // The item's label names its step.
                const Fl_Menu_Item* item = static_cast<Fl_Menu_Bar*>(widget)->mvalue();
                // kSteps is static, so the captureless callback can read it; the chosen item's
                // label is matched against each step's name to find which step it stands for.
                for (GridDivision each : kSteps)
                    if (item && item->label() &&
                        std::strcmp(item->label(), TimelineGrid::DivisionName(each)) == 0)
                        static_cast<Self*>(w)->SetGridStep(each);
            },
            this, FL_MENU_RADIO | (step == GridDivision::Beat ? FL_MENU_VALUE : 0));
    }
    menu_->add(
        "&View/Add a &marker at the playhead", 'm',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->AddMarker(); }, this);
    menu_->add(
        "&View/Name the marker at the playhead...", 0,
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->NameMarkerAsked(); }, this);
    menu_->add(
        "&View/Ne&xt marker", '.',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->JumpToMarker(1); }, this);
    menu_->add(
        "&View/Pre&vious marker", ',',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->JumpToMarker(-1); }, this,
        FL_MENU_DIVIDER);
    // Start and end positions can be below 0 (PlayPause treats an end below 0 as nothing to play),
    // while the playhead never is, so both are clamped.
    menu_->add(
        "&View/Playhead to the &start", FL_Home,
        [](Fl_Widget*, void* w) {
            auto* e = static_cast<Self*>(w);
            e->SetPlayhead(std::max(0, e->Sequence()->StartPosition()));
        },
        this);
    menu_->add(
        "&View/Playhead to the &end", FL_End,
        [](Fl_Widget*, void* w) {
            auto* e = static_cast<Self*>(w);
            e->SetPlayhead(std::max(0, e->Sequence()->EndPosition()));
        },
        this);
    menu_->add(
        "&Play/&Play or pause", ' ',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->PlayPause(); }, this);
    menu_->add(
        "&Track/&Mute or unmute", FL_CTRL + FL_SHIFT + 'm',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->ToggleMute(); }, this);
    menu_->add(
        "&Track/&Solo or unsolo", FL_CTRL + FL_SHIFT + 'o',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->ToggleSolo(); }, this);
    menu_->add(
        "&Track/&Name...", 0, [](Fl_Widget*, void* w) { static_cast<Self*>(w)->NameTrackAsked(); },
        this);
    menu_->add(
        "&Play/&Loop the selection", FL_CTRL + 'l',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->LoopSelection(); }, this);
    menu_->add(
        "&Play/Loop &in at the playhead", 'i',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->SetLoopIn(); }, this);
    menu_->add(
        "&Play/Loop &out at the playhead", 'o',
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->SetLoopOut(); }, this);
    menu_->add(
        "&Play/&No loop", 0, [](Fl_Widget*, void* w) { static_cast<Self*>(w)->ClearLoop(); }, this);
    menu_->add(
        "&Help/&Keys and mouse", FL_F + 1,
        [](Fl_Widget*, void* w) { static_cast<Self*>(w)->ShowKeys(); }, this);
    menu_->add(
        "&Help/&Plug-ins", 0, [](Fl_Widget*, void* w) { static_cast<Self*>(w)->DescribePlugins(); },
        this);

    // The button and Space both go through PlayPause, which switches the label between Play and
    // Pause.
    playButton_->callback([](Fl_Widget*, void* w) { static_cast<Self*>(w)->PlayPause(); }, this);
    // The bar's value is in pixels, the same unit as the sequence's scroll.
    hScroll_->callback(
        [](Fl_Widget* widget, void* w) {
            static_cast<Self*>(w)->ScrollTo(static_cast<Fl_Scrollbar*>(widget)->value());
        },
        this);
    // FLTK calls the window's callback for the close button and for Escape; Escape only drops the
    // palette's choice, and the close button goes through Close, which may ask to save.
    window_->callback(
        [](Fl_Widget*, void* w) {
            // Escape lets the palette's choice go instead of closing.
            if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) {
                static_cast<Self*>(w)->Palette().Choose(-1);
                return;
            }
            static_cast<Self*>(w)->Close();
        },
        this);

    // Choose(-1) means no choice; only a real choice is noted.
    palette_->onChoose = [this](int index) {
        if (index >= 0) Note("Click a track to insert " + PluginName(manager_.At(index)) + ".");
    };
    ruler_->onScrub = [this](int32_t position, bool) { SetPlayhead(std::max(0, position)); };
    ruler_->onWheel = [this](int dx, int dy, int x) { Wheel(dx, dy, x); };
    ruler_->onDrawBackground = [this](int x, int y, int w, int h) { DrawWaveform(x, y, w, h); };
    // These lambdas capture this; the destructor clears them before the box is destroyed.
    box_->onPaintBoxMouse = [this](TimelinePaintBox* box, BoxMouse what, int button) {
        PaintBoxMouse(box, what, button);
    };
    box_->onBackgroundMouse = [this](BoxMouse what, int button, int x, int y) {
        BackgroundMouse(what, button, x, y);
    };
    box_->onWheel = [this](int dx, int dy, int x, int) { Wheel(dx, dy, x); };
    box_->onDrawBackground = [this](int ox, int oy, int w, int h) { DrawTracks(ox, oy, w, h); };
    box_->onDrawOverlay = [this](int ox, int oy, int w, int h) { DrawPlayhead(ox, oy, w, h); };
    // The right-button menu for the selected effect: empty when nothing is selected, and the About
    // entry is active only when the effect has a plug-in.
    form_->entries = [this](TimelinePaintBox*) {
        std::vector<FltkTimelineForm::Entry> entries;
        TEffect* e = Selected();
        if (!e) return entries;
        entries.push_back({"Delete", [this] { DeleteSelected(); }, true});
        entries.push_back(
            {e->enabled ? "Switch off" : "Switch on", [this] { ToggleSelected(); }, true});
        entries.push_back({"Duplicate", [this] { DuplicateSelected(); }, true});
        entries.push_back({"About " + PluginName(e->plugin) + "...", [this] { AboutSelected(); },
                           e->plugin != nullptr});
        return entries;
    };
    // Edits made in the properties panel go through ApplyChange, so each becomes a step that can
    // be undone.
    properties_->onChange = [this](const std::function<bool()>& change) {
        const bool changed = ApplyChange(change);
        // A picture field that now names what cannot be loaded is said at once.
        if (changed && Selected())
            for (const PictureProblem& problem : FindPictureProblems(*Sequence(), Selected()))
                Note(problem.Text());
        return changed;
    };
    properties_->onNote = [this](const std::string& note) { Note(note); };
    // Picture and 3D scene fields open the chooser at their current value.
    properties_->chooseFile = [this](const std::string& title, const std::string& current) {
        return ChooseFile(
            title,
            "Pictures (*.{bmp,jpg,jpeg,BMP,JPG,JPEG})\t3D scenes (*.{3ds,3DS})\tAll files (*)",
            current, false);
    };
}

void EditorWindow::Show() {
    window_->show();
}

// ---- document

void EditorWindow::SequenceReplaced(TSequence* sequence) {
    StopPlaying();
    marksKnown_ = false;
    marked_.clear();
    dragged_ = nullptr;
    guide_ = Guide::Off;
    selection_.clear();
    bodyGrip_ = nullptr;
    bodyDragged_.clear();
    banding_ = false;
    loopStart_ = loopEnd_ = 0;
    if (sequence) sequence->effectLabel = EffectLabeller();
    session_.Lend(sequence);
    ruler_->sequence = sequence;
    playhead_ = sequence ? std::max(0, sequence->StartPosition()) : 0;
    ruler_->playhead = playhead_;
    ZoomToFit();
    UpdateBoxSize();
    SelectionChanged();
    UpdateTitle();
    ScheduleRender();
}

// The document's Open returns false both for text it refused and for a damaged file opened as a
// recovered copy; RecoveredFrom equal to path tells them apart. A recovered copy is shown and
// summed up, but Open still returns false.
bool EditorWindow::Open(const std::string& path) {
    if (!ConfirmDiscard()) return false;
    Note("Opening " + path);
    const bool whole = document_->Open(path);
    if (!whole) {
        if (document_->RecoveredFrom() == path) {
            Note(
                "The file was not read whole; what could be read is shown as a recovered "
                "copy, which is saved under a new name.");
        } else {
            Note(path + " was not opened; the document is as it was.");
            return false;
        }
    }
    const TSequence* s = Sequence();
    // The summary uses the sequence's own rate, in units per millisecond.
    Note(std::to_string(s->trackCount) + " tracks, positions " +
         std::to_string(s->StartPosition()) + " to " + std::to_string(s->EndPosition()) +
         ", rate " + std::to_string(s->rate) + " units/ms");
    for (const PictureProblem& problem : FindPictureProblems(*s)) Note(problem.Text());
    return whole;
}

void EditorWindow::NewDocument() {
    // The document replaces its sequence and calls onSequenceReplaced, which resets the window.
    if (!ConfirmDiscard()) return;
    document_->New();
}

void EditorWindow::OpenChosen() {
    const std::string path =
        ChooseFile("Open a sequence", kSequencePattern, document_->Path(), false);
    if (!path.empty()) Open(path);
}

// Without a file of its own the document goes through Save As, and the result comes from whether
// the document is still modified: 1 when it was saved, 0 when the dialog was cancelled or saving
// failed. Play stops before any write.
int32_t EditorWindow::SaveFile() {
    if (document_->Path().empty()) {
        SaveAsChosen();
        return document_->Modified() ? 0 : 1;
    }
    StopPlaying();
    const int32_t result = document_->Save();
    // On success the text watch is pointed at the file just written, or at nothing when the saved
    // form is not text.
    if (result == 1) textWatch_.Watch(document_->IsText() ? document_->Path() : std::string());
    Note(result == 1   ? "Saved " + document_->Path()
         : result == 2 ? "Not saved."
                       : "Saving failed.");
    UpdateTitle();
    ScheduleRender();
    return result;
}

int32_t EditorWindow::SaveFileAs(const std::string& path) {
    StopPlaying();
    // ownFile false: a file other than the document's own may bring questions before it is
    // replaced.
    const int32_t result = document_->SaveAs(path, false);
    if (result == 1) textWatch_.Watch(document_->IsText() ? document_->Path() : std::string());
    Note(result == 1 ? "Saved " + path : result == 2 ? "Not saved." : "Saving failed.");
    UpdateTitle();
    ScheduleRender();
    return result;
}

void EditorWindow::SaveAsChosen() {
    const std::string path =
        ChooseFile("Save the sequence as (.cwk compiled, .cws plain, .toml text)", kSequencePattern,
                   document_->Path(), true);
    if (!path.empty()) SaveFileAs(path);
}

std::string EditorWindow::ChooseFile(const std::string& title, const std::string& pattern,
                                     const std::string& current, bool create) {
    // The options' chooser, when set, takes the place of the file dialog.
    if (options_.chooseFile) return options_.chooseFile(title, pattern, current, create);
    return AskForFile(title, pattern, current, create);
}

// True when nothing would be lost or the user chose to discard; Yes saves and counts only if the
// document is no longer modified afterwards, so a failed save or a cancelled Save As keeps the
// editor open. A recovered copy counts as modified even unchanged, so it is always asked about.
bool EditorWindow::ConfirmDiscard() {
    if (!document_ || !document_->Modified()) return true;
    const std::string name = !document_->Path().empty() ? document_->Path()
                             : document_->RecoveredFrom().empty()
                                 ? "the untitled sequence"
                                 : "the recovered copy of " + document_->RecoveredFrom();
    const int answer = ShowMessage("The changes to " + name +
                                       " are not saved. Save them? (Yes saves, No discards "
                                       "them, Cancel goes back to the editor.)",
                                   "CWEditor", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDNO) return true;
    if (answer != IDYES) return false;
    SaveFile();
    return !document_->Modified();
}

// Hiding the window is how the editor closes; it asks first, as New and Open do.
void EditorWindow::Close() {
    if (!ConfirmDiscard()) return;
    StopPlaying();
    window_->hide();
}

void EditorWindow::ChooseMusic() {
    const std::string path = ChooseFile("Choose the music", "MP3 (*.{mp3,MP3})\tAll files (*)",
                                        options_.musicFile, false);
    if (path.empty()) return;
    // The music is kept in the options, so play and the waveform both use it.
    options_.musicFile = path;
    Note("Music: " + path);
    StartWaveform();
}

void EditorWindow::ExportVideoChosen() {
    const std::string path = ChooseFile("Export the video (MP4)",
                                        "MP4 video (*.mp4)\tAll files (*)", std::string(), true);
    if (!path.empty()) ExportVideo(path);
}

// One export at a time. The document is written as text into the export's own folder, and an
// outside player program reads it and captures the video; the document itself is unchanged. The
// target is made absolute, since the player runs apart from this program. The progress window's
// Cancel reaches the export, and PollExport runs every 0.1 s.
bool EditorWindow::ExportVideo(const std::string& out, int framesPerSecond, int width, int height) {
    if (export_ && export_->Running()) {
        Note("A video is being exported already.");
        return false;
    }
    std::error_code error;
    const std::string target = fs::absolute(out, error).lexically_normal().string();
    // A new export replaces the previous one, which can only be finished by now.
    export_ = std::make_unique<VideoExport>();
    const fs::path folder = export_->Folder().Make();
    const std::string sequence = (folder / "export.toml").string();
    // An empty folder means it could not be made; nothing is started then.
    if (folder.empty() || document_->WriteTextCopy(sequence) != 1) {
        Note("The video was not exported: the document could not be written for the capture.");
        return false;
    }
    std::string player = options_.playerProgram;
    // Without a player in the options, the player program in this program's folder is used.
    if (player.empty()) player = (fs::path(ProgramPath()).parent_path() / "CWPlayer").string();
    // Music is passed only when it exists as a file; otherwise the video is made without it.
    const std::string music =
        fs::is_regular_file(options_.musicFile, error) ? options_.musicFile : std::string();
    if (!export_->Start(player, sequence, music, target, framesPerSecond, width, height)) {
        Note("The video was not exported: " + export_->Message() + ".");
        return false;
    }
    Note("Exporting the video to " + target + "...");
    exportWindow_ = std::make_unique<ExportProgressWindow>();
    exportWindow_->onCancel = [this] {
        if (export_) export_->Cancel();
    };
    exportWindow_->Set(0, "Starting...");
    exportWindow_->show();
    Fl::add_timeout(0.1, PollExportSoon, this);
    return true;
}

void EditorWindow::PollExportSoon(void* self) {
    static_cast<EditorWindow*>(self)->PollExport();
}

// While running, the progress window shows the fraction as a percentage (0.437 shows as 44%) and
// the poll re-arms; once the state is anything else the outcome is noted once, the window hides
// and polling stops.
void EditorWindow::PollExport() {
    if (!export_) return;
    const VideoExport::State state = export_->Poll();
    if (state == VideoExport::State::Running) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f%% written", export_->Fraction() * 100);
        if (exportWindow_) exportWindow_->Set(export_->Fraction(), text);
        Fl::repeat_timeout(0.1, PollExportSoon, this);
        return;
    }
    if (state == VideoExport::State::Done) {
        Note(export_->Message().empty() ? "Exported " + export_->Output() : export_->Message());
    } else if (state == VideoExport::State::Cancelled) {
        Note("The export was cancelled; " + export_->Output() + " was not written.");
    } else {
        Note("The video was not exported: " + export_->Message());
    }
    if (exportWindow_) exportWindow_->hide();
}

// A new waveform computes in the background; waveformShown_ false lets PollFiles report once when
// it is ready or has failed.
void EditorWindow::StartWaveform() {
    waveform_.Clear();
    waveformShown_ = false;
    ruler_->redraw();
    const std::string library = LibraryFilePath(sound_.library);
    if (options_.musicFile.empty() || library.empty()) return;
    waveform_.Start(options_.musicFile, library);
}

// The waveform lines up with the timeline: rate is units per millisecond, so rate * 1000 is units
// per second. from is the second at the box's first pixel, and step is the seconds per pixel. At
// rate 10 and zoom 100, a pixel is 0.01 s. Peaks fills one low and one high value per pixel
// column.
void EditorWindow::DrawWaveform(int x, int y, int w, int h) {
    const TSequence* s = Sequence();
    if (!s || !(s->rate > 0) || !waveform_.Ready()) return;
    // The music starts at position 0.
    const double unitsPerSecond = s->rate * 1000.0;
    const double from = s->PositionOfPixel(0) / unitsPerSecond;
    const double step = std::max(s->zoom, 1) / unitsPerSecond;
    if (!waveform_.Peaks(from, step, w, &waveLow_, &waveHigh_)) return;
    const int middle = y + h / 2;
    // With h 26, half is 12 and the middle is y + 13, so a value of 1 reaches y + 1, one pixel
    // inside the top edge.
    const double half = (h - 2) / 2.0;
    fl_color(fl_rgb_color(170, 190, 215));
    for (int i = 0; i < w; ++i) {
        const int top = middle - static_cast<int>(std::lround(waveHigh_[i] * half));
        const int bottom = middle - static_cast<int>(std::lround(waveLow_[i] * half));
        if (bottom > top) fl_yxline(x + i, top, bottom);
    }
}

// ---- changes

bool EditorWindow::ApplyChange(const std::function<bool()>& change) {
    const bool changed = document_->Change(change);
    // Effects may have gone: the marks are found anew.
    marksKnown_ = false;
    if (changed) Changed();
    return changed;
}

// Everything that shows the sequence is refreshed, and the preview is rendered again on the next
// turn of the event loop.
void EditorWindow::Changed() {
    ruler_->redraw();
    UpdateMarks();
    UpdateBoxSize();
    UpdateScrollbar();
    UpdateTitle();
    properties_->Refresh();
    box_->Redraw();
    ScheduleRender();
}

bool EditorWindow::Undo() {
    return Stepped(document_->Undo(), "Undone.", "Nothing to undo.");
}

bool EditorWindow::Redo() {
    return Stepped(document_->Redo(), "Redone.", "Nothing to redo.");
}

// After undo or redo the selection and any drag are dropped and the marks rebuilt from every
// effect, so no pointer kept from before the step is used.
bool EditorWindow::Stepped(bool stepped, const char* done, const char* nothing) {
    Note(stepped ? done : nothing);
    if (!stepped) return false;
    marksKnown_ = false;
    dragged_ = nullptr;
    selection_.clear();
    SelectionChanged();
    Changed();
    return true;
}

bool EditorWindow::Alive(const TEffect* effect) const {
    // A deleted effect is no longer the selected one; a dragged effect is.
    return effect && effect == Sequence()->selectedEffect;
}

TEffect* EditorWindow::Selected() const {
    return Sequence()->selectedEffect;
}

// The name is made before the change, while the effects are still in the sequence; the closure
// runs at once, so capturing effects by reference is enough.
void EditorWindow::DeleteSelected() {
    const std::vector<TEffect*> effects = SelectedEffects();
    if (effects.empty()) return;
    const std::string name = effects.size() == 1 ? PluginName(effects.front()->plugin)
                                                 : std::to_string(effects.size()) + " effects";
    ApplyChange([this, &effects] {
        DeleteEffects(*Sequence(), effects);
        return true;
    });
    selection_.clear();
    Note("Deleted " + name + ".");
    SelectionChanged();
}

void EditorWindow::ToggleSelected() {
    TEffect* e = Selected();
    if (!e) return;
    // Always reports a change, so each switch is one undoable step.
    ApplyChange([e] {
        e->enabled = e->enabled ? 0 : 1;
        return true;
    });
}

// When DuplicateEffects makes nothing, the closure returns false, no step is committed and why
// says what stopped it; otherwise the copies become the selection.
void EditorWindow::DuplicateSelected() {
    const std::vector<TEffect*> effects = SelectedEffects();
    if (effects.empty()) return;
    std::vector<TEffect*> made;
    std::string why;
    ApplyChange([&] {
        made = DuplicateEffects(*Sequence(), effects, Grid(), &why);
        return !made.empty();
    });
    if (made.empty()) {
        Note("Not duplicated: " + why + ".");
        return;
    }
    Note("Duplicated at position " + std::to_string(made.front()->start) + ".");
    SelectEffects(made);
}

void EditorWindow::AboutSelected() {
    TEffect* e = Selected();
    if (!e || !e->plugin || !e->plugin->aboutdialog) return;
    // The plug-in's own about dialog, parented to the main window.
    e->plugin->aboutdialog(0, window_.get(), 0);
}

// Each line the sequence's check gives is logged as it stands, except "Track ok.". The pictures
// that cannot be loaded are grouped by track index. A "Track ok." line stands for the next track;
// the counter advances on each one. A track with picture problems gets those lines and a count in
// place of "Track ok.": two problems on index 2 read "Track 3: 2 pictures cannot be loaded.".
void EditorWindow::Check() {
    std::vector<std::string> lines;
    Sequence()->Check(lines);
    // The pictures each track's effects cannot load, before its verdict.
    std::map<int32_t, std::vector<std::string>> problems;
    for (const PictureProblem& problem : FindPictureProblems(*Sequence()))
        problems[problem.track].push_back(problem.Text());
    int32_t track = 0;
    for (const std::string& line : lines) {
        if (line != "Track ok.") {
            Note(line);
            continue;
        }
        const auto found = problems.find(track);
        if (found == problems.end()) {
            Note(line);
        } else {
            for (const std::string& text : found->second) Note(text);
            const size_t count = found->second.size();
            Note("Track " + std::to_string(track + 1) + ": " + std::to_string(count) +
                 (count == 1 ? " picture cannot" : " pictures cannot") + " be loaded.");
        }
        ++track;
    }
}

// Not an edit: it does not go through ApplyChange, so it leaves no undo step and does not mark the
// document changed.
void EditorWindow::ReinitialiseAll() {
    Sequence()->ReinitialiseEffects();
    Note("Every effect was initialised again.");
    ScheduleRender();
}

void EditorWindow::InsertTimeAsked() {
    // fl_input returns null when the dialog is cancelled; "1" is the text it starts with.
    const char* answer =
        fl_input("Seconds of time to insert at the playhead (negative: take time away):", "1");
    if (answer) InsertTimeTyped(answer);
}

void EditorWindow::ShiftTrackAsked() {
    if (!Selected()) {
        Note("Select an effect on the track to shift first.");
        return;
    }
    const char* answer = fl_input(
        "Seconds to move every effect after the playhead on the selected effect's track:", "1");
    if (answer) ShiftTrackTyped(answer);
}

// The whole text must be a number, with only blanks after it; strtod itself skips blanks before.
// Seconds become units through the rate, in units per millisecond: "1.5" at rate 10 gives 15000. A
// result beyond the int32 range, or one that rounds to 0 (0.00001 s at rate 10 is 0.1 units), is
// refused with a message.
bool EditorWindow::UnitsOfSeconds(const std::string& text, const char* caption, int64_t* units) {
    const TSequence* s = Sequence();
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (text.empty() || !end || *end || !std::isfinite(seconds)) {
        ShowMessage("\"" + text + "\" is not a number of seconds.", caption, MB_ICONINFORMATION);
        return false;
    }
    // Exact units: the sequence's rate, not the screen's pixels.
    const double exact = seconds * 1000.0 * static_cast<double>(s->rate);
    if (!(std::fabs(exact) <= std::numeric_limits<int32_t>::max())) {
        ShowMessage(text + " s is more time than a timeline holds.", caption, MB_ICONINFORMATION);
        return false;
    }
    *units = std::llround(exact);
    if (*units == 0) {
        ShowMessage(text + " s is less than one timeline unit.", caption, MB_ICONINFORMATION);
        return false;
    }
    return true;
}

// Only the size is shown; the caller's words give the direction. 15000 units at rate 10 reads as
// FormatSeconds of 1.5 followed by " (15000 units)". A rate of 0 or less falls back to 1 so
// nothing is divided by zero.
std::string EditorWindow::Amount(int64_t units) const {
    const double rate = Sequence()->rate > 0 ? Sequence()->rate * 1000.0 : 1;
    const int64_t size = units < 0 ? -units : units;
    return FormatSeconds(static_cast<double>(size) / rate, 2) + " (" + std::to_string(size) +
           (size == 1 ? " unit)" : " units)");
}

// Positive units insert time at position on every track, negative ones take it away; when the
// sequence refuses, why holds its reason and no step is committed.
bool EditorWindow::InsertTimeUnits(int32_t position, int64_t units) {
    std::string why;
    const bool done = ApplyChange([&] { return Sequence()->InsertTimeAt(position, units, &why); });
    const double rate = Sequence()->rate > 0 ? Sequence()->rate * 1000.0 : 1;
    const std::string at =
        FormatSeconds(position / rate, 2) + " (position " + std::to_string(position) + ")";
    if (!done) {
        ShowMessage(why + " Nothing was changed.", units > 0 ? "Insert time" : "Take time away",
                    MB_ICONINFORMATION);
        return false;
    }
    Note((units > 0 ? "Inserted " : "Took away ") + Amount(units) + " at " + at +
         " on every track.");
    return true;
}

// Moves the effects after position on one track only; tracks are shown counted from 1.
bool EditorWindow::ShiftTrackUnits(TTrack* track, int32_t position, int64_t units) {
    std::string why;
    const bool done =
        ApplyChange([&] { return Sequence()->ShiftTrackFrom(track, position, units, &why); });
    if (!done) {
        ShowMessage(why + " Nothing was changed.", "Shift the rest of the track",
                    MB_ICONINFORMATION);
        return false;
    }
    const double rate = Sequence()->rate > 0 ? Sequence()->rate * 1000.0 : 1;
    Note("Shifted the effects after " + FormatSeconds(position / rate, 2) + " (position " +
         std::to_string(position) + ") on track " + std::to_string(track->Index() + 1) +
         (units > 0 ? " later by " : " earlier by ") + Amount(units) + ".");
    return true;
}

// Inserts at the playhead; nothing happens unless the text gives a whole number of units.
bool EditorWindow::InsertTimeTyped(const std::string& seconds) {
    int64_t units = 0;
    return UnitsOfSeconds(seconds, "Insert time", &units) && InsertTimeUnits(playhead_, units);
}

// The track is that of the selected effect, and the shift starts at the playhead.
bool EditorWindow::ShiftTrackTyped(const std::string& seconds) {
    TEffect* e = Selected();
    if (!e) {
        Note("Select an effect on the track to shift first.");
        return false;
    }
    int64_t units = 0;
    return UnitsOfSeconds(seconds, "Shift the rest of the track", &units) &&
           ShiftTrackUnits(e->track, playhead_, units);
}

void EditorWindow::DescribePlugins() {
    std::vector<std::string> lines;
    manager_.Describe(lines);
    for (const std::string& line : lines) Note(line);
}

void EditorWindow::ShowKeys() {
    Note(
        "Keys: Space play/pause, + and - or the wheel zoom, Shift+wheel or Shift+arrows scroll, "
        "the arrows nudge the selection a grid step (they scroll when nothing is selected), "
        "Ctrl+X/C/V cut, copy, paste at the playhead, M a marker, comma and period the "
        "previous and next marker, I and O the loop's ends, Ctrl+L loop the selection, "
        "Home/End playhead, Delete, Ctrl+D duplicate, Ctrl+E switch, Ctrl+Z/Ctrl+Y undo/redo, "
        "Ctrl+S save, Ctrl+T insert time, Ctrl+R shift a track (both in seconds), Ctrl+K check, "
        "Escape lets the palette's choice go. The timeline's keys act there while the pointer "
        "or the last click is on it; undo and redo always act on the sequence.");
    Note(
        "Mouse: drag an effect's edges, or its body to move it (to another track too); "
        "Ctrl+click adds to the selection, a drag over the empty timeline selects what it "
        "touches; drags snap to the grid (View > Grid), Alt drags free; right button: its "
        "menu; click a track with a plug-in chosen to insert it; Shift+drag on the empty timeline "
        "inserts time, Ctrl+drag shifts "
        "the rest of the track; click or drag the ruler to move the playhead.");
}

// ---- timeline

void EditorWindow::PaintBoxMouse(TimelinePaintBox*, BoxMouse what, int button) {
    TEffect* e = Selected();
    switch (what) {
        case BoxMouse::Down:
            if (e && button == kMouseLeft && (Fl::event_state() & FL_CTRL)) {
                // Ctrl+click adds the effect to the selection or takes it out.
                std::vector<TEffect*> effects = selection_;
                if (TEffect* before = properties_->Effect()) effects.push_back(before);
                effects = OrderedEffects(*Sequence(), effects);
                const auto found = std::find(effects.begin(), effects.end(), e);
                if (found == effects.end())
                    effects.push_back(e);
                else
                    effects.erase(found);
                SelectEffects(effects);
                return;
            }
            if (e && std::find(selection_.begin(), selection_.end(), e) == selection_.end())
                selection_.clear();
            marksKnown_ = false;
            if (e != properties_->Effect()) SelectionChanged();
            UpdateMarks();
            bodyGrip_ = nullptr;
            if (e && button == kMouseLeft && e->dragMode == 0) BeginBodyDrag(e);
            // An edge drag opens a change before the first move, so the whole drag becomes one
            // undo step when it is committed on Up.
            if (e && button != kMouseRight && e->dragMode != 0) {
                document_->BeginChange();
                dragged_ = e;
                dragStart_ = e->start;
                dragEnd_ = e->end;
                // The pointer's distance from the grabbed edge; ends are inclusive, so the end
                // edge is the pixel of end + 1.
                edgeGrab_ = BoxX() -
                            Sequence()->PixelOfPosition(
                                e->dragMode == 1 ? e->start : ClampToPosition(int64_t{e->end} + 1));
            }
            break;
        case BoxMouse::Move:
            FollowBodyDrag();
            // Alive keeps the drag only while the dragged effect is still the selected one.
            if (dragged_ && Alive(dragged_) && dragged_->dragMode != 0) {
                SnapDraggedEdge();
                properties_->Refresh();
                UpdateMarks();
                UpdateStatus();
                ScheduleRender();
            }
            break;
        case BoxMouse::Up:
            if (bodyGrip_) {
                // A body grip released without moving was a plain click.
                if (!bodyMoved_) {
                    // A plain click selects the one effect.
                    selection_.clear();
                    marksKnown_ = false;
                    UpdateMarks();
                }
                EndBodyDrag();
            }
            if (dragged_) {
                // A drag that left both ends where they were is cancelled, so it leaves no empty
                // undo step.
                const bool changed =
                    Alive(dragged_) && (dragged_->start != dragStart_ || dragged_->end != dragEnd_);
                if (changed) {
                    document_->CommitChange();
                    Changed();
                } else {
                    document_->CancelChange();
                }
                dragged_ = nullptr;
            }
            break;
    }
}

// Left Down with Shift starts an insert-time guide, with Ctrl (and no Shift) a shift-track guide.
// With no plug-in chosen, a press on a track starts a rubber band. Any other left press asks the
// sequence to insert there: the chosen plug-in, or -1 when none is chosen. The change is committed
// when the result is 3 or the track count changed, which a press below the last track can do.
void EditorWindow::BackgroundMouse(BoxMouse what, int button, int x, int y) {
    TSequence* s = Sequence();
    if (what == BoxMouse::Down && button == kMouseLeft) {
        const int state = Fl::event_state();
        if (state & (FL_SHIFT | FL_CTRL)) {
            guide_ = (state & FL_SHIFT) ? Guide::InsertTime : Guide::ShiftTrack;
            guideX0_ = guideX1_ = x;
            guideY0_ = y;
            box_->Redraw();
            return;
        }
        const int chosen = palette_->Chosen();
        TTrack* track = s->TrackAtY(y);
        if (chosen < 0 && track) {
            BeginRubberBand(x, y);
            box_->Redraw();
            return;
        }
        std::set<TEffect*> before;
        if (track)
            for (TEffect* e = track->firstEffect; e; e = e->next) before.insert(e);
        const int32_t tracksBefore = s->trackCount;
        int32_t result = 0;
        ApplyChange([&] {
            result = s->InsertEffectAt(x, y, chosen >= 0 ? chosen : -1, &manager_);
            return result == 3 || s->trackCount != tracksBefore;
        });
        // The new effect is the one not on the track before the insert; it becomes the selected
        // effect, and the palette's choice is let go so the next press does not insert again.
        if (result == 3 && track) {
            for (TEffect* e = track->firstEffect; e; e = e->next)
                if (!before.count(e)) s->selectedEffect = e;
            palette_->Choose(-1);
            SnapInserted(Selected());
            selection_.clear();
            if (TEffect* added = Selected())
                Note("Inserted " + PluginName(added->plugin) + " at positions " +
                     std::to_string(added->start) + " to " + std::to_string(added->end) + ".");
        }
        SelectionChanged();
        return;
    }
    // During a rubber band each event moves its free corner; Up ends it.
    if (banding_) {
        bandX1_ = x;
        bandY1_ = y;
        if (what == BoxMouse::Up) EndRubberBand();
        box_->Redraw();
        return;
    }
    if (guide_ == Guide::Off) return;
    if (what == BoxMouse::Move) {
        guideX1_ = x;
        box_->Redraw();
        return;
    }
    // On Up the guide ends. Its width in pixels times zoom gives the units: 40 pixels at zoom 50
    // is 2000. With the grid active and Alt not held, both ends are snapped; if position 1030
    // snaps to 1000 and 3030 to 3000, the units become 2000. A drag that snaps to nothing does
    // nothing.
    if (what == BoxMouse::Up) {
        const Guide guide = guide_;
        guide_ = Guide::Off;
        const int dx = x - guideX0_;
        box_->Redraw();
        if (dx == 0) return;
        // A pixel of the drag is zoom units of time; both ends on the grid.
        int64_t units = int64_t{dx} * std::max(s->zoom, 1);
        int32_t position = s->PositionOfPixel(guideX0_);
        const TimelineGrid grid = Grid();
        if (grid.Active() && !(Fl::event_state() & FL_ALT)) {
            const int32_t snapped = grid.Snap(position);
            units = grid.Snap(ClampToPosition(int64_t{position} + units)) - int64_t{snapped};
            position = snapped;
            if (units == 0) return;
        }
        if (guide == Guide::InsertTime) {
            InsertTimeUnits(position, units);
        } else if (TTrack* track = s->TrackAtY(guideY0_)) {
            ShiftTrackUnits(track, position, units);
        }
    }
}

// A sideways wheel, or Shift with the wheel, scrolls 40 pixels a notch; otherwise the wheel zooms
// around the pointer's x, wheel up zooming in.
void EditorWindow::Wheel(int dx, int dy, int x) {
    if (dx != 0 || (Fl::event_state() & FL_SHIFT)) {
        ScrollTo(Sequence()->scroll + (dx != 0 ? dx : dy) * kWheelScrollPixels);
        return;
    }
    if (dy < 0) ZoomIn(x);
    if (dy > 0) ZoomOut(x);
}

// The anchor is the pointer's x when given, else the playhead's pixel, else the middle of the box
// when the playhead is out of view. After zooming, scroll is set so the position that was under
// the anchor lands there again, with a pixel holding zoom units. Anchor position 60000 at x 300
// with a new zoom of 100 gives scroll 600 - 300 = 300, clamped at 0.
void EditorWindow::Zoom(int32_t factor, int32_t divide, int anchorX) {
    TSequence* s = Sequence();
    const int width = box_->Widget()->w();
    if (anchorX < 0) {
        anchorX = s->PixelOfPosition(playhead_);
        if (anchorX < 0 || anchorX > width) anchorX = width / 2;
    }
    const int32_t anchor = s->PositionOfPixel(anchorX);
    s->Zoom(factor, divide);
    s->SetScroll(static_cast<int32_t>(std::max<int64_t>(0, anchor / s->zoom - anchorX)));
    UpdateScrollbar();
    UpdateStatus();
    ruler_->redraw();
    box_->Redraw();
}

void EditorWindow::ZoomIn(int anchorX) {
    Zoom(2, 1, anchorX);
}

void EditorWindow::ZoomOut(int anchorX) {
    Zoom(2, 0, anchorX);
}

// zoom is the end divided by the width, rounded up, between 1 and 2^20: an end of 120000 in a
// 1000-pixel box (960 after the 40-pixel margin) gives 125. Zoom(1, 0) then applies it, and scroll
// goes back to the start.
void EditorWindow::ZoomToFit() {
    TSequence* s = Sequence();
    if (!s) return;
    const int width = std::max(100, box_->Widget()->w() - 40);
    const int64_t end = std::max(s->EndPosition(), 1);
    // The whole sequence fills the width: the fewest units a pixel that fit.
    s->zoom = static_cast<int32_t>(std::clamp<int64_t>((end + width - 1) / width, 1, 1 << 20));
    s->Zoom(1, 0);
    s->SetScroll(0);
    UpdateScrollbar();
    UpdateStatus();
    ruler_->redraw();
    box_->Redraw();
}

void EditorWindow::ScrollTo(int32_t pixels) {
    Sequence()->SetScroll(pixels);
    UpdateScrollbar();
    ruler_->redraw();
    box_->Redraw();
}

// The range in pixels covers the end of the sequence plus half a box, so the end can be scrolled
// toward the middle. It is never less than the current scroll plus the box, so the bar can show
// the present scroll, and it is capped at 2^30 to fit an int.
void EditorWindow::UpdateScrollbar() {
    const TSequence* s = Sequence();
    const int visible = box_->Widget()->w();
    const int64_t content =
        std::max<int64_t>({int64_t{s->EndPosition()} / std::max(s->zoom, 1) + visible / 2,
                           int64_t{s->scroll} + visible, visible});
    hScroll_->value(s->scroll, visible, 0, static_cast<int>(std::min<int64_t>(content, 1 << 30)));
    hScroll_->linesize(kWheelScrollPixels);
}

// Each track is given 64 pixels, and one more track's height is left below the last one. Four
// tracks need 5 * 64 + 8 = 328 pixels, more than the 273-pixel area, so the track area scrolls.
// The widget is resized only when its size differs.
void EditorWindow::UpdateBoxSize() {
    const TSequence* s = Sequence();
    Fl_Widget* widget = box_->Widget();
    // Room for a click below the last track, which makes a new one.
    const int wanted = std::max(trackScroll_->h(), (s->trackCount + 1) * 64 + 8);
    if (widget->h() != wanted || widget->w() != trackScroll_->w() - kScrollbarH) {
        widget->resize(widget->x(), widget->y(), trackScroll_->w() - kScrollbarH, wanted);
        trackScroll_->redraw();
    }
}

// Resizing can happen before the constructor has made the box and the document; nothing is laid
// out until both exist.
void EditorWindow::Relayout() {
    if (!box_ || !document_) return;
    ruler_->size(trackScroll_->w() - kScrollbarH, ruler_->h());
    UpdateBoxSize();
    UpdateScrollbar();
}

// Tracks alternate between two shades by their number counted from 1, and the grid is drawn over
// trackCount * 64 pixels.
void EditorWindow::DrawTracks(int ox, int oy, int w, int) {
    fl_font(FL_HELVETICA, 10);
    int number = 1;
    for (TTrack* t = Sequence()->firstTrack; t; t = t->next, ++number) {
        fl_color(number % 2 ? fl_rgb_color(196, 198, 204) : fl_rgb_color(184, 186, 194));
        fl_rectf(ox, oy + t->top, w, t->height);
    }
    DrawGrid(ox, oy, w, Sequence()->trackCount * 64);
}

// Drawn over the effects: the gestures first, then the 2-pixel playhead, then a guide's two lines
// with its length in seconds. 100 pixels at zoom 50 and rate 10 is 5000 units, so 0.5 s.
void EditorWindow::DrawPlayhead(int ox, int oy, int w, int h) {
    const TSequence* s = Sequence();
    DrawGestures(ox, oy, w, h);
    const int x = ox + s->PixelOfPosition(playhead_);
    fl_color(fl_rgb_color(0, 90, 255));
    fl_rectf(x, oy, 2, h);
    if (guide_ != Guide::Off) {
        fl_color(guide_ == Guide::InsertTime ? fl_rgb_color(0, 150, 0) : fl_rgb_color(200, 0, 200));
        fl_rectf(ox + guideX0_, oy, 1, h);
        fl_rectf(ox + guideX1_, oy, 1, h);
        const double seconds = (guideX1_ - guideX0_) * std::max(s->zoom, 1) / (s->rate * 1000.0);
        fl_font(FL_HELVETICA_BOLD, 12);
        fl_draw(((guide_ == Guide::InsertTime ? "insert " : "shift ") + FormatSeconds(seconds, 2))
                    .c_str(),
                ox + guideX1_ + 4, oy + guideY0_);
    }
}

// ---- selection and marks

void EditorWindow::SelectionChanged() {
    // The properties panel follows the sequence's selected effect.
    UpdateMarks();
    properties_->ShowEffect(Sequence(), Selected());
    UpdateStatus();
}

// Only flags that differ are written, and only then is the effect's paint box invalidated. After a
// change every effect's marker and hatch bits are cleared; otherwise only those in marked_ are.
// marked_ then collects the effects flagged now, so the next call clears just those. The hatch
// goes on the effect under the playhead on each track. The marker goes on the selected effect and
// on every effect of selection_, which is put back in sequence order.
void EditorWindow::UpdateMarks() {
    TSequence* s = Sequence();
    TEffect* selected = Selected();
    auto mark = [](TEffect* e, int32_t flags) {
        if (flags == e->displayFlags) return;
        e->displayFlags = flags;
        if (e->paintBox) e->paintBox->Invalidate();
    };
    if (!marksKnown_) {
        // After a change: every effect once.
        for (TTrack* t = s->firstTrack; t; t = t->next)
            for (TEffect* e = t->firstEffect; e; e = e->next)
                mark(e, e->displayFlags & ~(kMarkerFlag | kHatchFlag));
        marksKnown_ = true;
    } else {
        for (TEffect* e : marked_) mark(e, e->displayFlags & ~(kMarkerFlag | kHatchFlag));
    }
    // The selected effect and those under the playhead, one per track.
    marked_.clear();
    for (TTrack* t = s->firstTrack; t; t = t->next)
        if (TEffect* e = t->EffectAt(playhead_)) marked_.push_back(e);
    for (TEffect* e : marked_) mark(e, e->displayFlags | kHatchFlag);
    if (selected) {
        mark(selected, selected->displayFlags | kMarkerFlag);
        marked_.push_back(selected);
    }
    if (!selection_.empty()) {
        selection_ = OrderedEffects(*s, selection_);
        for (TEffect* e : selection_) {
            mark(e, e->displayFlags | kMarkerFlag);
            marked_.push_back(e);
        }
    }
}

void EditorWindow::UpdateTitle() {
    window_->copy_label(document_->Title().c_str());
}

// Also hands the loop's ends to the ruler. The position label shows the playhead in seconds and
// units: position 15000 at rate 10 shows 1.5 s.
void EditorWindow::UpdateStatus() {
    const TSequence* s = Sequence();
    ruler_->loopStart = loopStart_;
    ruler_->loopEnd = loopEnd_;
    std::string text = FormatSeconds(s->rate > 0 ? playhead_ / (s->rate * 1000.0) : 0, 2) +
                       "  (position " + std::to_string(playhead_) + ")";
    positionLabel_->copy_label(text.c_str());
    char rate[160];
    const TimelineGrid grid = Grid();
    std::snprintf(rate, sizeof rate, "frame %.1f ms, zoom %d, grid %s", frameMilliseconds_, s->zoom,
                  grid.Active() ? TimelineGrid::DivisionName(gridDivision_) : "off");
    rateLabel_->copy_label(rate);
}

// Re-armed every time, so polling goes on while a menu or dialog is open; skipped polls happen on
// a later tick.
void EditorWindow::PollFilesSoon(void* self) {
    auto* editor = static_cast<EditorWindow*>(self);
    // Not while a menu or a dialog is open: after it.
    if (!editor->MenuOrDialogOpen()) editor->PollFiles();
    Fl::repeat_timeout(kPollInterval, PollFilesSoon, self);
}

// Rebuilt plug-ins are reloaded into the manager and the sequence, with a note each. The waveform
// is reported once, when it is ready or when it failed. When the document's text path differs from
// the watched one, after opening or saving another file, the watch is moved to it; only a later
// tick can see the file change.
void EditorWindow::PollFiles() {
    bool reloaded = false;
    for (TPlugin* plugin : pluginWatcher_->Poll()) {
        Note(ReloadPlugin(&manager_, plugin, Sequence()));
        reloaded = true;
    }
    if (reloaded) {
        // Labels come from the plug-ins' descriptions, which a rebuild may change.
        if (Sequence()) Sequence()->effectLabel = EffectLabeller();
        palette_->redraw();
        box_->Redraw();
        ScheduleRender();
    }
    if (!waveformShown_ && waveform_.Ready()) {
        waveformShown_ = true;
        char took[64];
        std::snprintf(took, sizeof took, "%.2f s", waveform_.Seconds());
        Note("Waveform of " + options_.musicFile + " computed in " + took + ".");
        ruler_->redraw();
    } else if (!waveformShown_ && !waveform_.Problem().empty()) {
        waveformShown_ = true;
        Note("No waveform: " + waveform_.Problem() + ".");
    }
    const std::string text = document_->IsText() ? document_->Path() : std::string();
    if (textWatch_.Path() != text) {
        textWatch_.Watch(text);
    } else if (textWatch_.Poll()) {
        TextChangedOnDisk();
    }
}

// With unsaved changes the user must agree to lose them; without any, the file is read again at
// once. The selection stays where the document keeps it, but every pointer kept here is dropped as
// after an undo.
void EditorWindow::TextChangedOnDisk() {
    const std::string path = document_->Path();
    if (document_->Modified() &&
        ShowMessage(path + " changed on disk. Reload it and lose the unsaved changes?", "Reload",
                    MB_YESNO | MB_ICONQUESTION) != IDYES) {
        Note(path + " was not reloaded: the unsaved changes stay.");
        return;
    }
    std::string problem;
    if (!document_->ReloadText(&problem)) {
        Note(problem);
        Note(path + " was not reloaded: the document is as it was.");
        return;
    }
    Note("Reloaded " + path + " (changed on disk).");
    marksKnown_ = false;
    dragged_ = nullptr;
    SelectionChanged();
    Changed();
    UpdateTitle();
    ScheduleRender();
}

// log_ is null until BuildWindow has run.
void EditorWindow::Note(const std::string& line) {
    if (log_) log_->Add(line);
}

// ---- playhead, preview and play

void EditorWindow::SetPlayhead(int32_t position) {
    playhead_ = std::max(0, position);
    ruler_->playhead = playhead_;
    ruler_->redraw();
    box_->Redraw();
    UpdateMarks();
    UpdateStatus();
    ScheduleRender();
}

// Many requests in one turn of the event loop become one render; renderPending_ stays set until
// RenderPreview runs.
void EditorWindow::ScheduleRender() {
    if (renderPending_) return;
    renderPending_ = true;
    Fl::add_timeout(0.0, RenderSoon, this);
}

// While a menu or dialog is open, the render waits in steps of 50 ms.
void EditorWindow::RenderSoon(void* self) {
    auto* editor = static_cast<EditorWindow*>(self);
    // Not while a menu or a dialog is open: after it.
    if (editor->MenuOrDialogOpen()) {
        Fl::repeat_timeout(0.05, RenderSoon, self);
        return;
    }
    editor->RenderPreview();
}

// RenderPreview can also be called directly, so it clears the flag and removes a waiting timeout
// itself. The frame's cost is a running average with weight 0.1; the first frame is taken as it
// is. An average of 20 ms and a new frame of 30 ms give 21 ms.
void EditorWindow::RenderPreview() {
    renderPending_ = false;
    Fl::remove_timeout(RenderSoon, this);
    TSequence* s = Sequence();
    if (!s) return;
    const auto began = std::chrono::steady_clock::now();
    Dc* frame = player_.RenderAt(playhead_);
    // Effects the playhead has passed may let go of what they hold.
    s->ReleasePassedEffects(playhead_);
    preview_->Show(frame);
    ++framesRendered_;
    // What a frame costs, averaged over the last few.
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    frameMilliseconds_ =
        frameMilliseconds_ == 0 ? milliseconds : frameMilliseconds_ * 0.9 + milliseconds * 0.1;
    UpdateStatus();
}

// Renders steps evenly spaced positions from from to to, both ends included: 0 to 1000 in 5 steps
// gives 0, 250, 500, 750, 1000. Returns frames per second. Elapsed time is at least 1 ms so
// nothing divides by zero, and unsigned subtraction keeps a wrapped clock right.
double EditorWindow::MeasureScrub(int32_t from, int32_t to, int steps) {
    if (steps < 1) return 0;
    const uint32_t began = MillisecondClock();
    for (int i = 0; i < steps; ++i) {
        SetPlayhead(from + static_cast<int32_t>(int64_t{to - from} * i / std::max(steps - 1, 1)));
        RenderPreview();
        Fl::flush();
    }
    const uint32_t elapsed = std::max<uint32_t>(MillisecondClock() - began, 1);
    return steps * 1000.0 / elapsed;
}

// Pausing notes where play stopped. Play needs a positive rate and an end of 0 or more; at or past
// the end it starts again from the start, and with a loop set, a playhead outside the loop moves
// to its start. The first step runs on the next turn of the event loop.
void EditorWindow::PlayPause() {
    if (Playing()) {
        StopPlaying();
        Note("Paused at " + FormatSeconds(playhead_ / (Sequence()->rate * 1000.0), 2) + ".");
        return;
    }
    TSequence* s = Sequence();
    if (s->rate <= 0 || s->EndPosition() < 0) return;
    if (playhead_ >= s->EndPosition()) SetPlayhead(std::max(0, s->StartPosition()));
    if (Looping() && (playhead_ < loopStart_ || playhead_ > loopEnd_)) SetPlayhead(loopStart_);
    StartSessionAt(playhead_);
    playButton_->label("Pause");
    Fl::add_timeout(0.0, PlayStepSoon, this);
}

// The music starts at the sequence's start, clamped to 0; the time to skip is the playhead's
// distance from it divided by the rate. Position 15000 at rate 10 from a start of 0 skips 1500 ms.
// Music plays only when the file exists and the sound library can write sound.
void EditorWindow::StartSessionAt(int32_t position) {
    TSequence* s = Sequence();
    // The music runs from the sequence's start: decode up to the playhead's
    // time and go on from there.
    const int32_t origin = std::max(0, s->StartPosition());
    const double milliseconds = std::max(0, position - origin) / static_cast<double>(s->rate);
    std::error_code error;
    const bool music = !options_.musicFile.empty() && sound_.WriteSound &&
                       fs::is_regular_file(options_.musicFile, error);
    session_.musicFile = music ? options_.musicFile : std::string();
    session_.musicSkipMilliseconds = music ? static_cast<uint32_t>(milliseconds) : 0;
    session_.Begin(0, position);
}

// The timeout is removed before the session ends, so no step runs after it. The button may not
// exist yet, which the check covers.
void EditorWindow::StopPlaying() {
    Fl::remove_timeout(PlayStepSoon, this);
    session_.End();
    if (playButton_) playButton_->label("Play");
}

void EditorWindow::PlayStepSoon(void* self) {
    static_cast<EditorWindow*>(self)->PlayStep();
}

// The step is skipped, not lost, while a menu or dialog is open. Past the loop's end the session
// starts again at the loop's start, so the music skips to the matching time. When the session has
// no more steps the playhead rests on the end and play stops.
void EditorWindow::PlayStep() {
    if (!Playing()) return;
    // Nothing changes under an open menu or dialog.
    if (MenuOrDialogOpen()) {
        Fl::repeat_timeout(kPlayInterval, PlayStepSoon, this);
        return;
    }
    if (Looping() && session_.Position() > loopEnd_) {
        // Back to the loop's start, the music with it.
        session_.End();
        StartSessionAt(loopStart_);
        Fl::repeat_timeout(kPlayInterval, PlayStepSoon, this);
        return;
    }
    if (!session_.Step()) {
        // The sequence is over: the playhead rests on its end.
        SetPlayhead(Sequence()->EndPosition());
        RenderPreview();
        StopPlaying();
        return;
    }
    Fl::repeat_timeout(kPlayInterval, PlayStepSoon, this);
}

// The session calls this with each frame it plays; the playhead follows the session's position but
// never passes the end. When the playhead leaves the box or comes within 20 pixels of its right
// edge, the view scrolls so it sits a fifth of the width from the left. At x 990 in a 1000-pixel
// box, scroll grows by 990 - 200 = 790.
void EditorWindow::ShowPlayedFrame(Dc* frame) {
    TSequence* s = Sequence();
    playhead_ = std::min(session_.Position(), s->EndPosition());
    ruler_->playhead = playhead_;
    // Keep the playhead in view.
    const int x = s->PixelOfPosition(playhead_);
    const int width = box_->Widget()->w();
    if (x < 0 || x > width - 20) ScrollTo(std::max(0, s->scroll + x - width / 5));
    ruler_->redraw();
    box_->Redraw();
    UpdateMarks();
    UpdateStatus();
    preview_->Show(frame);
    ++framesRendered_;
}

// ---- keys

bool EditorWindow::HandleKey(int key, int state) {
    if (state & (FL_CTRL | FL_ALT | FL_META)) return false;
    switch (key) {
        case '=':
        case FL_KP + '+':
            ZoomIn();
            return true;
        case FL_KP + '-':
            ZoomOut();
            return true;
        case FL_Left:
            ScrollTo(std::max(0, Sequence()->scroll - kWheelScrollPixels));
            return true;
        case FL_Right:
            ScrollTo(Sequence()->scroll + kWheelScrollPixels);
            return true;
        default:
            return false;
    }
}

// The gestures see the key first. Keys not handled here go to HandleKey with only the Shift bit
// passed, so other modifiers held do not stop it.
bool EditorWindow::TimelineKey(int key) {
    TSequence* s = Sequence();
    if (GestureKey(key, Fl::event_state())) return true;
    switch (key) {
        case FL_Home:
            SetPlayhead(std::max(0, s->StartPosition()));
            return true;
        case FL_End:
            SetPlayhead(std::max(0, s->EndPosition()));
            return true;
        case FL_Delete:
            DeleteSelected();
            return true;
        case ' ':
            PlayPause();
            return true;
        case '+':
            ZoomIn();
            return true;
        case '-':
            ZoomOut();
            return true;
        case '0':
            ZoomToFit();
            return true;
        default:
            return HandleKey(key, Fl::event_state() & FL_SHIFT);
    }
}

// Menus hold a grab while open, and a dialog is a modal window other than the main one; either
// counts.
bool EditorWindow::MenuOrDialogOpen() const {
    return Fl::grab() != nullptr || (Fl::modal() && Fl::modal() != window_.get());
}

// The timeline is the full width of the window, from the ruler's top to the scrollbar's bottom.
bool EditorWindow::InTimeline(int x, int y) const {
    return x >= 0 && x < window_->w() && y >= ruler_->y() && y < hScroll_->y() + hScroll_->h();
}

bool EditorWindow::TimelineActive() const {
    // Text being typed into a field stays there wherever the pointer goes.
    const bool typing = dynamic_cast<Fl_Input_*>(Fl::focus()) != nullptr;
    return clickedTimeline_ || (!typing && InTimeline(Fl::event_x(), Fl::event_y()));
}

// Runs before FLTK's own handling for every event of the program. A press in this editor's window
// records whether it landed on the timeline, which keeps timeline keys there after the pointer
// leaves. RouteKey chooses the key's target. For undo and redo, 'y' or Shift means redo and
// anything else means undo, only for this window. A timeline key the editor does not take goes on
// to the toolkit like every other event.
int EditorWindow::Dispatch(int event, Fl_Window* window) {
    EditorWindow* editor = dispatchEditor;
    const bool ours = editor && editor->window_ && window == editor->window_.get();
    if (ours && event == FL_PUSH && !editor->MenuOrDialogOpen())
        editor->clickedTimeline_ = editor->InTimeline(Fl::event_x(), Fl::event_y());
    if (editor && (event == FL_KEYBOARD || event == FL_SHORTCUT)) {
        const KeyContext context{editor->MenuOrDialogOpen(), ours && editor->TimelineActive()};
        const int key = Fl::event_key();
        switch (RouteKey(key, Fl::event_state(), context)) {
            case KeyTarget::Swallowed:
                return 1;
            case KeyTarget::Document:
                if (!ours) break;
                if (key == 'y' || (Fl::event_state() & FL_SHIFT)) {
                    editor->Redo();
                } else {
                    editor->Undo();
                }
                return 1;
            case KeyTarget::Timeline:
                if (editor->TimelineKey(key)) return 1;
                break;
            case KeyTarget::Toolkit:
                break;
        }
    }
    return Fl::handle_(event, window);
}

// ---- screenshots

bool EditorWindow::SaveScreenshot(const std::string& path) {
    Fl_Double_Window* w = window_.get();
    if (!w->shown()) return false;
    w->make_current();
    w->flush();
    const int width = w->w();
    const int height = w->h();
    uchar* rgb = fl_read_image(nullptr, 0, 0, width, height);
    if (!rgb) return false;
    std::string error;
    const bool ok = WritePngRgbBytes(path, rgb, width, height, &error);
    delete[] rgb;
    return ok;
}
