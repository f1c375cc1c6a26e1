// The properties of the selected effect: range, switch, blend mode, opacity
// and every settings field by name as the plug-in describes it, each in an
// editor that keeps to the field's bounds; file names with a file chooser.
// Without a selection: the sequence's own rate.
#pragma once

#include <FL/Fl_Scroll.H>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/sequence/text/settings_schema.h"

class Fl_Widget;
class TEffect;
class TSequence;

class PropertiesPanel : public Fl_Scroll {
public:
    PropertiesPanel(int x, int y, int w, int h);
    ~PropertiesPanel() override;

    // Builds the rows for the effect (null: the sequence).
    void ShowEffect(TSequence* sequence, TEffect* effect);
    // Puts the model's current values into the editors.
    void Refresh();
    TEffect* Effect() const { return effect_; }

    // Applies a change through the owner (undo, redraw); true when it changed
    // something.
    std::function<bool(const std::function<bool()>& change)> onChange;
    std::function<void(const std::string& note)> onNote;
    // Asks for a file name (the file chooser); empty when cancelled.
    std::function<std::string(const std::string& title, const std::string& current)> chooseFile;

    // The editor widget of a row by its name ("start", "opacity", a field's
    // name, "name[i]" for an element of a file-name array), for tests.
    Fl_Widget* Editor(const std::string& name) const;
    // Commits an editor as if the user had finished with it.
    void Commit(Fl_Widget* editor);

    struct Row;

private:
    enum class Kind { Start, End, Enabled, Blend, Opacity, Rate, Field, Element };
    void AddRow(Kind kind, const std::string& label, const std::string& tip,
                const SchemaField* field, int index, int* top);
    void Apply(Row* row);
    void Choose(Row* row);
    void Pick(Row* row);
    void Load(Row* row);
    bool EffectAlive() const;
    static void Changed(Fl_Widget* widget, void* row);
    static void Browse(Fl_Widget* widget, void* row);
    static void Colour(Fl_Widget* widget, void* row);

    TSequence* sequence_ = nullptr;
    TEffect* effect_ = nullptr;
    SettingsSchema schema_;
    std::vector<std::unique_ptr<Row>> rows_;
};
