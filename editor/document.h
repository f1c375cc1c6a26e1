// The sequence the editor works on: where it came from, the pictures it
// carries, its undo and redo history and whether it has changed since it was
// last saved. Toolkit-free; the timeline's visuals are handed in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/picture_store.h"
#include "editor/sequence_snapshot.h"

class TimelineBox;
class TimelineForm;
class TPluginManager;
class TSequence;

class EditorDocument {
public:
    // Without a box the sequence gets no visuals (tests, tools).
    EditorDocument(TPluginManager* manager, TimelineBox* box, TimelineForm* form);
    ~EditorDocument();
    EditorDocument(const EditorDocument&) = delete;
    EditorDocument& operator=(const EditorDocument&) = delete;

    // An empty sequence of four tracks, no file.
    void New();
    // A sequence file (plain or compiled) or its text form (.toml). The
    // sequence holds whatever could be read; false when not all of it could
    // (the messages have been shown).
    bool Open(const std::string& path);
    // Writes the form the extension names (.toml the text form, else through
    // the sequence's Save with its questions). ownFile: the document's own
    // file, replaced without asking. 1 written, 2 declined, 0 failed.
    int32_t SaveAs(const std::string& path, bool ownFile);
    int32_t Save() { return SaveAs(path_, true); }
    // False after a file that could not be read whole was opened.
    bool Complete() const { return complete_; }

    TSequence* Sequence() const { return sequence_.get(); }
    const std::string& Path() const { return path_; }
    bool Modified() const { return revision_ != savedRevision_; }
    // "CWEditor - PATH" (or "untitled") with " *" while changed.
    std::string Title() const;
    PictureStore& Pictures() { return pictures_; }

    // A change: the state before it is kept once the change is committed.
    void BeginChange();
    void CommitChange();
    void CancelChange();
    bool Changing() const { return pending_.has_value(); }
    // Runs change and commits it when it says it changed something.
    bool Change(const std::function<bool()>& change);
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    bool Undo();
    bool Redo();

    // Called after the sequence object was replaced (New, Open).
    std::function<void(TSequence*)> onSequenceReplaced;

    static constexpr size_t kMaxUndo = 200;

private:
    struct Revision {
        SequenceSnapshot snapshot;
        int64_t id;
    };
    // Puts back the last state of from and keeps the present one in to.
    bool Step(std::vector<Revision>& from, std::vector<Revision>& to);
    std::unique_ptr<TSequence> MakeSequence();
    void Replace(std::unique_ptr<TSequence> sequence, const std::string& path);
    bool ReadText(const std::string& path, TSequence* sequence);
    int32_t WriteText(const std::string& path, bool ownFile);

    TPluginManager* manager_;
    TimelineBox* box_;
    TimelineForm* form_;
    std::unique_ptr<TSequence> sequence_;
    std::string path_;
    PictureStore pictures_;
    std::vector<Revision> undo_;
    std::vector<Revision> redo_;
    std::optional<SequenceSnapshot> pending_;
    bool complete_ = true;  // the file was read whole
    int64_t revision_ = 0;
    int64_t savedRevision_ = 0;
    int64_t nextRevision_ = 1;
};
