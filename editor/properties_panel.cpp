/*
 * Builds one row per property of the selected effect, or only the rate row for the sequence. Each
 * row has a label and an editor, plus a button for file names and colours. Load copies the model
 * into a row. Apply reads the row, checks and bounds the text, hands a change closure to onChange,
 * and notes through onNote what could not be done as asked. Row pointers are the widgets' callback
 * data, so ShowEffect deletes the widgets before it drops the rows. Effect rows act only while the
 * effect is still the sequence's selected one.
 */
#include "editor/properties_panel.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_Float_Input.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Value_Slider.H>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "editor/effect_editing.h"
#include "editor/ruler_view.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/sequence.h"
#include "player/sequence/text/sequence_text.h"

namespace {

// Layout in pixels: rows are kRowHeight tall and start kRowStep apart, leaving a 3 pixel gap
// between them.
constexpr int kLabelWidth = 150;
constexpr int kRowHeight = 24;
constexpr int kRowStep = 27;
constexpr int kButtonWidth = 28;
// The blend choice holds BlendModeName(0) to BlendModeName(4), and Load clamps the effect's mode
// into that range.
constexpr int kBlendModes = 5;
// Bounds the rate row keeps, in timeline units per millisecond.
constexpr double kMinimumRate = 0.001;
constexpr double kMaximumRate = 10.0;

// The info name field need not end in a zero, so strnlen bounds it by the field's size.
std::string PluginName(const TPlugin* plugin) {
    return std::string(plugin->info.name, strnlen(plugin->info.name, sizeof plugin->info.name));
}

// Appended to a field's tooltip, for example " (0 to 255)". %.9g keeps up to nine significant
// digits and drops trailing zeros.
std::string Bounds(const SchemaField& field) {
    char text[96];
    std::snprintf(text, sizeof text, " (%.9g to %.9g)", field.lower, field.upper);
    return text;
}

// Accepts a base-10 whole number followed only by spaces or tabs: " 12 " gives 12, while "12x", ""
// or a value beyond long long's range give false and leave *value as it was.
bool ParseWhole(const char* text, int64_t* value) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (errno || !end || end == text || *end) return false;
    *value = v;
    return true;
}

// Reads "#RRGGBB" by skipping the first character and parsing the rest as hex, so "#FF8000" is
// 0xFF8000. Any other length gives 0, which is black.
uint32_t ColourOf(const std::string& text) {
    return text.size() == 7 ? static_cast<uint32_t>(std::strtoul(text.c_str() + 1, nullptr, 16))
                            : 0;
}

}  // namespace

// One property's widgets, plus what Load and Apply need to reach its value: a copy of the field's
// schema and, for file-name arrays, the element index. panel lets the static callbacks get back to
// the panel.
struct PropertiesPanel::Row {
    PropertiesPanel* panel = nullptr;
    Kind kind = Kind::Field;
    std::string name;
    Fl_Box* label = nullptr;
    SchemaField field;
    int index = 0;
    Fl_Widget* editor = nullptr;
    Fl_Button* button = nullptr;  // file chooser or colour swatch
};

// A vertical scroll area. end() keeps later widgets out of it until ShowEffect calls begin().
PropertiesPanel::PropertiesPanel(int x, int y, int w, int h) : Fl_Scroll(x, y, w, h) {
    type(Fl_Scroll::VERTICAL);
    box(FL_DOWN_BOX);
    color(FL_BACKGROUND_COLOR);
    end();
}

PropertiesPanel::~PropertiesPanel() = default;

// Rebuilds every row from scratch. The view scrolls to the top first, because rows are placed from
// y() downward. clear() deletes the old widgets before rows_ drops the Row records their callbacks
// point to.
void PropertiesPanel::ShowEffect(TSequence* sequence, TEffect* effect) {
    scroll_to(0, 0);
    clear();
    rows_.clear();
    sequence_ = sequence;
    effect_ = effect;
    schema_ = SettingsSchema();
    // Widgets created between begin() and end() become children of the scroll area.
    begin();
    int top = y() + 6;
    auto* heading = new Fl_Box(x() + 6, top, w() - 30, kRowHeight);
    heading->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    heading->labelfont(FL_HELVETICA_BOLD);
    top += kRowStep;
    // Without an effect only the rate row is shown, and only when there is a sequence.
    if (!effect) {
        heading->copy_label("Sequence (no effect selected)");
        if (sequence)
            AddRow(Kind::Rate, "rate", "timeline units per millisecond", nullptr, 0, &top);
    } else {
        const TPlugin* plugin = effect->plugin;
        // Reads as "Name <Category>, fader" or "Name <Category>, effect"; the category field is
        // bounded like the name.
        const std::string title =
            plugin ? PluginName(plugin) + " <" +
                         std::string(plugin->info.category,
                                     strnlen(plugin->info.category, sizeof plugin->info.category)) +
                         ">" + (plugin->IsFader() ? ", fader" : ", effect")
                   : std::string("(no plug-in)");
        heading->copy_label(title.c_str());
        AddRow(Kind::Start, "start", "first timeline position the effect covers", nullptr, 0, &top);
        AddRow(Kind::End, "end", "last timeline position the effect covers", nullptr, 0, &top);
        AddRow(Kind::Enabled, "enabled", "switched off: neither prepared nor drawn", nullptr, 0,
               &top);
        AddRow(Kind::Blend, "blend", "how the effect's image joins the frame", nullptr, 0, &top);
        AddRow(Kind::Opacity, "opacity", "0 to 255; 255 is full strength", nullptr, 0, &top);
        std::string problem;
        // A problem in the plug-in's description goes to onNote. The rows then follow whatever the
        // schema describes.
        schema_ = SettingsSchema::For(effect->plugin, &problem);
        if (!problem.empty() && onNote) onNote(problem);
        if (schema_.Described()) {
            for (const SchemaField& field : schema_.fields) {
                // A file-name field gets one row per element, named "name[i]" when count is above
                // 1; a count of 0 gives no row.
                if (field.type == SETTINGS_FIELD_FILE_NAME) {
                    for (int32_t i = 0; i < field.count; ++i)
                        AddRow(Kind::Element,
                               field.count > 1 ? field.name + "[" + std::to_string(i) + "]"
                                               : field.name,
                               field.description, &field, i, &top);
                } else {
                    AddRow(Kind::Field, field.name, field.description + Bounds(field), &field, 0,
                           &top);
                }
            }
        } else if (plugin && effect->settings) {
            auto* note = new Fl_Box(x() + 6, top, w() - 30, kRowHeight);
            note->copy_label(("settings: " + std::to_string(plugin->info.settingsSize) +
                              " bytes the plug-in does not describe")
                                 .c_str());
            note->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        }
    }
    end();
    // Fills the new editors from the model.
    Refresh();
    redraw();
}

// Places a label, and the editor that the kind and field type call for, at *top, then moves *top
// down one row step. The Row's address is the callback data of its editor and button; the
// unique_ptr keeps that address fixed while rows_ grows.
void PropertiesPanel::AddRow(Kind kind, const std::string& name, const std::string& tip,
                             const SchemaField* field, int index, int* top) {
    auto row = std::make_unique<Row>();
    row->panel = this;
    row->kind = kind;
    row->name = name;
    row->index = index;
    if (field) row->field = *field;
    const int left = x() + 6;
    const int editorX = left + kLabelWidth + 6;
    const int editorW = w() - (editorX - x()) - 24;
    row->label = new Fl_Box(left, *top, kLabelWidth, kRowHeight);
    row->label->copy_label(name.c_str());
    row->label->align(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    row->label->copy_tooltip(tip.c_str());
    Fl_Widget* editor = nullptr;
    const int type = field ? field->type : 0;
    // Check boxes and choices call back on every change, so each click is applied at once.
    if (kind == Kind::Enabled || (kind == Kind::Field && type == SETTINGS_FIELD_BOOL)) {
        editor = new Fl_Check_Button(editorX, *top, editorW, kRowHeight);
        editor->when(FL_WHEN_CHANGED);
    } else if (kind == Kind::Blend || (kind == Kind::Field && type == SETTINGS_FIELD_ENUM)) {
        auto* choice = new Fl_Choice(editorX, *top, editorW, kRowHeight);
        if (kind == Kind::Blend) {
            for (int mode = 0; mode < kBlendModes; ++mode) choice->add(BlendModeName(mode));
        } else {
            for (const auto& value : field->values) {
                // Menu text treats "/", "&", "_" and "\" specially.
                std::string label;
                for (char c : value.second) {
                    // A value such as "a/b" becomes "a\/b", so it shows as one item rather than a
                    // submenu.
                    if (c == '/' || c == '&' || c == '_' || c == '\\') label += '\\';
                    label += c;
                }
                choice->add(label.c_str());
            }
        }
        choice->when(FL_WHEN_CHANGED);
        editor = choice;
    } else if (kind == Kind::Opacity) {
        auto* slider = new Fl_Value_Slider(editorX, *top, editorW, kRowHeight);
        slider->type(FL_HOR_NICE_SLIDER);
        slider->bounds(0, 255);
        slider->step(1);
        // The slider applies only on release, so a drag makes one change rather than one per step.
        slider->when(FL_WHEN_RELEASE);
        editor = slider;
    } else {
        const bool withButton =
            kind == Kind::Element || (kind == Kind::Field && (type == SETTINGS_FIELD_COLOUR ||
                                                              type == SETTINGS_FIELD_COLOUR_BGR));
        // Colour and file-name rows give up kButtonWidth plus a 4 pixel gap to the button beside
        // the input.
        const int inputW = withButton ? editorW - kButtonWidth - 4 : editorW;
        Fl_Input* input = nullptr;
        if (kind == Kind::Rate) {
            input = new Fl_Float_Input(editorX, *top, inputW, kRowHeight);
        } else {
            input = new Fl_Input(editorX, *top, inputW, kRowHeight);
        }
        // Text rows apply on Enter or when an edited input loses focus.
        input->when(FL_WHEN_ENTER_KEY | FL_WHEN_RELEASE);
        editor = input;
        if (withButton) {
            row->button = new Fl_Button(editorX + inputW + 4, *top, kButtonWidth, kRowHeight,
                                        kind == Kind::Element ? "..." : "");
            // The button's callback gets the same Row as the editor: Browse for file names, Colour
            // for colours.
            row->button->callback(kind == Kind::Element ? Browse : Colour, row.get());
            row->button->copy_tooltip(kind == Kind::Element ? "Choose a file" : "Choose a colour");
            // A bordered button shows as a swatch, whose colour Load sets from the field's text.
            if (kind != Kind::Element) row->button->box(FL_BORDER_BOX);
        }
    }
    editor->copy_tooltip(tip.c_str());
    editor->callback(Changed, row.get());
    row->editor = editor;
    *top += kRowStep;
    rows_.push_back(std::move(row));
}

// Returns the first row with that name, or null when there is none.
Fl_Widget* PropertiesPanel::Editor(const std::string& name) const {
    for (const auto& row : rows_)
        if (row->name == name) return row->editor;
    return nullptr;
}

// Applies every row with this editor, as the editor's own callback would.
void PropertiesPanel::Commit(Fl_Widget* editor) {
    for (const auto& row : rows_)
        if (row->editor == editor) Apply(row.get());
}

bool PropertiesPanel::EffectAlive() const {
    // The panel shows the selected effect; one that was deleted is no longer
    // selected.
    return sequence_ && effect_ && effect_ == sequence_->selectedEffect;
}

// An editor that has keyboard focus is left alone, so a refresh does not overwrite text being
// typed.
void PropertiesPanel::Refresh() {
    for (const auto& row : rows_)
        if (Fl::focus() != row->editor) Load(row.get());
}

// The rate row needs only the sequence. Every other row reads the effect and does nothing once the
// effect is no longer selected.
void PropertiesPanel::Load(Row* row) {
    if (row->kind == Kind::Rate) {
        if (!sequence_) return;
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", sequence_->rate);
        static_cast<Fl_Input*>(row->editor)->value(text);
        return;
    }
    if (!EffectAlive()) return;
    TEffect* e = effect_;
    // Rate is in units per millisecond, so with rate 0.5 the position 3000 is 3000 / 500 = 6
    // seconds. A rate of 0 or less shows no seconds.
    const double unitsPerSecond = sequence_->rate > 0 ? sequence_->rate * 1000.0 : 0;
    auto seconds = [&](int32_t position) {
        return unitsPerSecond > 0 ? " (" + FormatSeconds(position / unitsPerSecond, 2) + ")"
                                  : std::string();
    };
    const auto* settings = reinterpret_cast<const uint8_t*>(e->settings);
    switch (row->kind) {
        case Kind::Start:
            static_cast<Fl_Input*>(row->editor)->value(std::to_string(e->start).c_str());
            row->label->copy_label(("start" + seconds(e->start)).c_str());
            break;
        case Kind::End:
            static_cast<Fl_Input*>(row->editor)->value(std::to_string(e->end).c_str());
            row->label->copy_label(("end" + seconds(e->end)).c_str());
            break;
        case Kind::Enabled:
            static_cast<Fl_Check_Button*>(row->editor)->value(e->enabled ? 1 : 0);
            break;
        case Kind::Blend:
            static_cast<Fl_Choice*>(row->editor)
                ->value(std::clamp(e->blendMode, 0, kBlendModes - 1));
            break;
        case Kind::Opacity:
            static_cast<Fl_Value_Slider*>(row->editor)->value(e->opacity);
            break;
        case Kind::Element:
            if (settings)
                static_cast<Fl_Input*>(row->editor)
                    ->value(ElementText(settings, row->field, row->index).c_str());
            break;
        case Kind::Field: {
            if (!settings) break;
            const std::string text = FieldText(settings, row->field);
            if (row->field.type == SETTINGS_FIELD_BOOL) {
                // The box is checked only when the field's text is "on".
                static_cast<Fl_Check_Button*>(row->editor)->value(text == "on");
            } else if (row->field.type == SETTINGS_FIELD_ENUM) {
                // The last value whose text matches is chosen; when none matches, -1 selects no
                // item.
                int chosen = -1;
                for (size_t i = 0; i < row->field.values.size(); ++i)
                    if (row->field.values[i].second == text) chosen = static_cast<int>(i);
                static_cast<Fl_Choice*>(row->editor)->value(chosen);
            } else {
                static_cast<Fl_Input*>(row->editor)->value(text.c_str());
                if (row->button) {
                    // The swatch takes the text's colour, or black when the text is not seven
                    // characters long.
                    const uint32_t rgb = ColourOf(text);
                    row->button->color(fl_rgb_color(static_cast<uchar>(rgb >> 16),
                                                    static_cast<uchar>(rgb >> 8),
                                                    static_cast<uchar>(rgb)));
                    row->button->redraw();
                }
            }
            break;
        }
        case Kind::Rate:
            break;
    }
}

// Does nothing without onChange, so every edit goes through the owner. Each kind reads its editor,
// checks the value, and passes a closure that returns whether it changed anything. Afterwards the
// row is reloaded, so the editor shows what the model holds.
void PropertiesPanel::Apply(Row* row) {
    if (!onChange) return;
    auto note = [this](const std::string& text) {
        if (!text.empty() && onNote) onNote(text);
    };
    if (row->kind == Kind::Rate) {
        if (!sequence_) return;
        const char* text = static_cast<Fl_Input*>(row->editor)->value();
        char* end = nullptr;
        double rate = std::strtod(text, &end);
        // The whole text must be a finite number: "0.5x", "" and "inf" are refused with a note,
        // and the old rate is reloaded.
        if (!end || end == text || *end || !std::isfinite(rate)) {
            note(std::string("rate: \"") + text + "\" is not a number");
        } else {
            // An out-of-range rate is moved to the nearest bound, so 20 becomes 10, and a note
            // says so.
            const double clamped = std::clamp(rate, kMinimumRate, kMaximumRate);
            if (clamped != rate)
                note("rate: " + std::string(text) + " is outside 0.001 to 10; " +
                     std::to_string(clamped) + " is used");
            rate = clamped;
            TSequence* sequence = sequence_;
            onChange([sequence, rate] {
                // The model holds a float, so the comparison uses the same conversion; a rate that
                // rounds to the current one changes nothing.
                if (sequence->rate == static_cast<float>(rate)) return false;
                sequence->rate = static_cast<float>(rate);
                return true;
            });
        }
        Load(row);
        return;
    }
    if (!EffectAlive()) return;
    TEffect* e = effect_;
    switch (row->kind) {
        case Kind::Start:
        case Kind::End: {
            const char* text = static_cast<Fl_Input*>(row->editor)->value();
            int64_t value = 0;
            if (!ParseWhole(text, &value)) {
                note(row->name + ": \"" + text +
                     "\" is not a whole number of timeline units; nothing was changed");
                break;
            }
            // Values above the int32 range are cut to its maximum and negative ones become 0.
            // value still holds the typed number for the check below.
            const auto v = static_cast<int32_t>(
                std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
            const bool start = row->kind == Kind::Start;
            const int32_t otherBefore = start ? e->end : e->start;
            // SetEffectRange may bound or move either end, so the closure reports a change
            // whenever either end differs afterwards.
            onChange([e, v, start] {
                const int32_t oldStart = e->start, oldEnd = e->end;
                SetEffectRange(e, start ? v : e->start, start ? e->end : v);
                return e->start != oldStart || e->end != oldEnd;
            });
            // Say where the range could not go as asked.
            const int32_t got = start ? e->start : e->end;
            // The reason is chosen in order: below 0, against the previous effect's end, against
            // the next effect's start, and otherwise against the effect's own other end.
            if (got != value) {
                std::string why =
                    value < 0 ? "positions start at 0"
                    : start && e->prev && value <= e->prev->end
                        ? "the effect before ends at " + std::to_string(e->prev->end)
                    : !start && e->next && value >= e->next->start
                        ? "the effect after starts at " + std::to_string(e->next->start)
                    : start ? "an effect starts no later than it ends"
                            : "an effect ends no earlier than it starts";
                note(row->name + ": " + std::to_string(value) + " is not possible (" + why +
                     "); it is " + std::to_string(got) + " now");
            }
            // Setting one end may push the other; that move is noted too, for example "end: moved
            // from 100 to 150 with the start".
            const int32_t other = start ? e->end : e->start;
            if (other != otherBefore)
                note(std::string(start ? "end" : "start") + ": moved from " +
                     std::to_string(otherBefore) + " to " + std::to_string(other) + " with the " +
                     row->name);
            break;
        }
        case Kind::Enabled: {
            const int32_t on = static_cast<Fl_Check_Button*>(row->editor)->value() ? 1 : 0;
            onChange([e, on] {
                if (e->enabled == on) return false;
                e->enabled = on;
                return true;
            });
            break;
        }
        case Kind::Blend: {
            const int mode = static_cast<Fl_Choice*>(row->editor)->value();
            // -1 means nothing is chosen, and then nothing is applied.
            if (mode < 0) break;
            onChange([e, mode] {
                if (e->blendMode == mode) return false;
                e->blendMode = mode;
                return true;
            });
            break;
        }
        case Kind::Opacity: {
            // The slider's value is rounded and kept to 0 to 255.
            const auto opacity = static_cast<int32_t>(std::clamp(
                std::lround(static_cast<Fl_Value_Slider*>(row->editor)->value()), 0L, 255L));
            onChange([e, opacity] {
                if (e->opacity == opacity) return false;
                e->opacity = opacity;
                return true;
            });
            break;
        }
        case Kind::Field:
        case Kind::Element: {
            // Without settings or a plug-in there is nothing to write to.
            if (!e->settings || !e->plugin) break;
            std::string text;
            if (row->kind == Kind::Field && row->field.type == SETTINGS_FIELD_BOOL) {
                text = static_cast<Fl_Check_Button*>(row->editor)->value() ? "on" : "off";
            } else if (row->kind == Kind::Field && row->field.type == SETTINGS_FIELD_ENUM) {
                const int chosen = static_cast<Fl_Choice*>(row->editor)->value();
                // A choice outside the schema's value list changes nothing.
                if (chosen < 0 || chosen >= static_cast<int>(row->field.values.size())) break;
                text = row->field.values[static_cast<size_t>(chosen)].second;
            } else {
                text = static_cast<Fl_Input*>(row->editor)->value();
            }
            const SchemaField field = row->field;
            const int32_t index = row->index;
            const bool element = row->kind == Kind::Element;
            // The size is taken now, so the closure compares exactly the plug-in's settings bytes
            // before and after the write.
            const int32_t size = e->plugin->info.settingsSize;
            std::string problem;
            // problem is captured by reference and is noted after onChange returns, so it holds
            // only what the closure wrote while it ran.
            onChange([e, field, index, element, size, text, &problem] {
                auto* bytes = reinterpret_cast<uint8_t*>(e->settings);
                const std::vector<uint8_t> before(bytes, bytes + size);
                const bool written = element ? SetElementText(bytes, field, index, text, &problem)
                                             : SetFieldText(bytes, field, text, &problem);
                // A failed write, or one that leaves every byte as it was, counts as no change and
                // marks nothing.
                if (!written || std::equal(before.begin(), before.end(), bytes)) return false;
                MarkSettingsChanged(e);
                return true;
            });
            note(problem);
            break;
        }
        case Kind::Rate:
            break;
    }
    Load(row);
}

// FLTK passes the Row given as callback data; each static callback forwards it to the row's panel.
void PropertiesPanel::Changed(Fl_Widget*, void* row) {
    auto* r = static_cast<Row*>(row);
    r->panel->Apply(r);
}

void PropertiesPanel::Browse(Fl_Widget*, void* row) {
    auto* r = static_cast<Row*>(row);
    r->panel->Pick(r);
}

void PropertiesPanel::Colour(Fl_Widget*, void* row) {
    auto* r = static_cast<Row*>(row);
    r->panel->Choose(r);
}

// Asks the owner for a file, starting from the current text. An empty answer means cancelled and
// leaves the row alone; otherwise the name is put in and applied.
void PropertiesPanel::Pick(Row* row) {
    if (!chooseFile) return;
    auto* input = static_cast<Fl_Input*>(row->editor);
    const std::string chosen = chooseFile("Choose the file for " + row->name, input->value());
    if (chosen.empty()) return;
    input->value(chosen.c_str());
    Apply(row);
}

// The chooser starts from the row's colour, or from black when the text is not seven characters
// long. A cancelled chooser changes nothing.
void PropertiesPanel::Choose(Row* row) {
    auto* input = static_cast<Fl_Input*>(row->editor);
    const uint32_t rgb = ColourOf(input->value());
    uchar r = static_cast<uchar>(rgb >> 16), g = static_cast<uchar>(rgb >> 8),
          b = static_cast<uchar>(rgb);
    if (!fl_color_chooser(row->name.c_str(), r, g, b, 1)) return;
    char text[8];
    // Writes the chosen colour back in upper case, so 255, 128, 0 gives "#FF8000": seven
    // characters plus the ending zero fill the buffer.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", r, g, b);
    input->value(text);
    Apply(row);
}
