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
    // A sequence file (plain or compiled) or its text form (.toml); false
    // when it could not be read whole (the messages have been shown). Text
    // with a mistake leaves the document as it was; a damaged sequence file
    // opens as a recovered copy, which has no file of its own until it is
    // saved under a name.
    bool Open(const std::string& path);
    // Reads the document's own text file (.toml) again after it changed on
    // disk: what differs becomes one step that can be undone, the selection
    // stays where it was, and the pictures it uses are read again. Text with
    // a mistake is not taken (problem names the file, line and field) and the
    // document stays as it was. The document then matches its file.
    bool ReloadText(std::string* problem);
    bool IsText() const;
    // The document as it stands, as text (its pictures beside it), for a
    // tool to read; the document itself does not change. 1 or 0.
    int32_t WriteTextCopy(const std::string& path) { return WriteText(path, true); }
    // Writes the form the extension names (.toml the text form, else through
    // the sequence's Save with its questions). ownFile: the document's own
    // file, replaced without asking. 1 written, 2 declined, 0 failed.
    int32_t SaveAs(const std::string& path, bool ownFile);
    // Over the document's own file; 0 when it has none (Save As is wanted).
    int32_t Save() { return path_.empty() ? 0 : SaveAs(path_, true); }
    // False while the document is a copy recovered from a damaged file.
    bool Complete() const { return recoveredFrom_.empty(); }
    // The damaged file a recovered copy came from.
    const std::string& RecoveredFrom() const { return recoveredFrom_; }

    TSequence* Sequence() const { return sequence_.get(); }
    // The document's own file; empty for a new document or a recovered copy.
    const std::string& Path() const { return path_; }
    bool Modified() const { return revision_ != savedRevision_ || !recoveredFrom_.empty(); }
    // "CWEditor - PATH" (or "untitled", or "recovered from PATH") with " *"
    // while changed.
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
    // Steps that can be undone and redone, and the memory they hold.
    size_t UndoSteps() const { return undo_.size(); }
    size_t HistoryBytes() const { return historyBytes_; }

    // Called after the sequence object was replaced (New, Open).
    std::function<void(TSequence*)> onSequenceReplaced;

    // The history keeps the latest steps that fit in this many bytes.
    static constexpr size_t kMaxHistoryBytes = size_t{256} << 20;

private:
    struct Revision {
        SequenceChange change;
        int64_t before;
        int64_t after;
        size_t bytes;
    };
    // Undoes (forward false) or redoes the last step of from and moves it to.
    bool Step(std::vector<Revision>& from, std::vector<Revision>& to, bool forward);
    void TrimHistory();
    std::unique_ptr<TSequence> MakeSequence();
    void Replace(std::unique_ptr<TSequence> sequence, const std::string& path);
    // A mistake goes to problem when given, else into a message box.
    bool ReadText(const std::string& path, TSequence* sequence, std::string* problem = nullptr);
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
    std::string recoveredFrom_;
    // The folder of the text the document was read from (its pictures'
    // references are relative to it); empty for other forms.
    std::string textFolder_;
    size_t historyBytes_ = 0;
    int64_t revision_ = 0;
    int64_t savedRevision_ = 0;
    int64_t nextRevision_ = 1;
};
