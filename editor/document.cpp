/*
 * Holds the sequence the editor works on, together with the file it came from, its pictures and an
 * undo history, and opens and saves it as a binary sequence file or as .toml text. Every edit is
 * bracketed by BeginChange, which takes a snapshot of the sequence, and CommitChange, which
 * records the difference as a Revision on the undo stack. Undo and Redo move revisions between the
 * two stacks and apply them backward or forward. revision_ is the current revision and
 * savedRevision_ the one last saved or opened; Replace resets both whenever another sequence takes
 * over.
 */
#include "editor/document.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "platform/ui/message_box.h"
#include "player/images/image_loader.h"
#include "player/plugin_host/plugin.h"
#include "player/sequence/block_file.h"
#include "player/sequence/sequence.h"
#include "player/sequence/text/sequence_text.h"

namespace fs = std::filesystem;

namespace {

// No sequence text is larger; anything bigger is not one.
constexpr uintmax_t kMaxText = 64u << 20;

// The extension with its dot, lowercased byte by byte, so "Song.TOML" gives ".toml"; a path
// without an extension gives an empty string.
std::string LowerExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Save's boxes, except that replacing the document's own file needs no
// question.
class OwnFileBoxes : public MessageBoxes {
public:
    OwnFileBoxes(MessageBoxes& next, std::string path) : next_(next), path_(std::move(path)) {}
    // Only the exact overwrite question captioned with the document's own path is answered yes;
    // every other box goes to the boxes that were current.
    int Show(const std::string& text, const std::string& caption, int style) override {
        if (text == "File already exists. Overwrite?" && caption == path_) return IDYES;
        return next_.Show(text, caption, style);
    }

private:
    MessageBoxes& next_;
    std::string path_;
};

}  // namespace

// The document starts with an empty sequence.
EditorDocument::EditorDocument(TPluginManager* manager, TimelineBox* box, TimelineForm* form)
    : manager_(manager), box_(box), form_(form) {
    sequence_ = MakeSequence();
}

EditorDocument::~EditorDocument() {
    if (sequence_) sequence_->ShutDownEffects();
}

// With both the timeline box and the form, the sequence builds its interface; without them it gets
// four plain tracks.
std::unique_ptr<TSequence> EditorDocument::MakeSequence() {
    auto sequence = std::make_unique<TSequence>();
    if (box_ && form_) {
        sequence->CreateInterface(box_, form_);
    } else {
        for (int i = 0; i < 4; ++i) sequence->AppendTrack();
    }
    return sequence;
}

// The old sequence's effects are shut down before it is dropped. The history is emptied, and a
// revision number larger than any used before makes the current and saved revisions equal, so the
// new sequence counts as unmodified.
void EditorDocument::Replace(std::unique_ptr<TSequence> sequence, const std::string& path) {
    if (sequence_) sequence_->ShutDownEffects();
    sequence_ = std::move(sequence);
    path_ = path;
    undo_.clear();
    redo_.clear();
    historyBytes_ = 0;
    pending_.reset();
    revision_ = savedRevision_ = nextRevision_++;
    if (onSequenceReplaced) onSequenceReplaced(sequence_.get());
}

void EditorDocument::New() {
    pictures_.Clear();
    recoveredFrom_.clear();
    textFolder_.clear();
    Replace(MakeSequence(), std::string());
}

// Returns true only when the file loads completely. A path that is not a regular file, text with a
// mistake, or a binary file with nothing to recover leaves the document as it was. A binary file
// that loaded only in part replaces the document anyway, without a path, and the call still
// returns false.
bool EditorDocument::Open(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        ShowMessage("Could not open " + path + ".", "Open", MB_ICONEXCLAMATION);
        return false;
    }
    auto fresh = MakeSequence();
    if (LowerExtension(path) == ".toml") {
        // Text with a mistake is not opened: the document stays as it was.
        if (!ReadText(path, fresh.get())) return false;
        recoveredFrom_.clear();
        Replace(std::move(fresh), path);
        pictures_.Attach(sequence_.get());
        return true;
    }
    // Load returns 1 only for a complete file.
    const bool complete = fresh->Load(path.c_str(), manager_) == 1;
    if (!complete && fresh->StartPosition() < 0) return false;  // nothing to recover
    pictures_.Clear();
    textFolder_.clear();
    // The pictures, also from a file that did not load completely.
    TBlockFile file;
    // Embedded pictures are read from the file's block directory; if the file does not open, the
    // store stays empty.
    if (file.OpenRead(path.c_str())) {
        file.ReadDirectory();
        pictures_.AddEmbedded(&file);
    }
    // What a damaged file gave is a copy; saving it asks for a name.
    recoveredFrom_ = complete ? std::string() : path;
    Replace(std::move(fresh), complete ? path : std::string());
    pictures_.Attach(sequence_.get());
    return complete;
}

bool EditorDocument::IsText() const {
    return !path_.empty() && LowerExtension(path_) == ".toml";
}

// Reloads the document's text file as one undoable step instead of replacing the sequence, so the
// history survives. Returns false when the document is not text, or when the text has a mistake;
// in that case the mistake goes to problem, or into a box when problem is null.
bool EditorDocument::ReloadText(std::string* problem) {
    if (!IsText() || !sequence_) return false;
    auto fresh = MakeSequence();
    if (!ReadText(path_, fresh.get(), problem)) return false;
    SequenceSnapshot now = TakeSnapshot(*fresh);
    const SequenceSnapshot was = TakeSnapshot(*sequence_);
    // The selection stays on the place it had, when the text still has it.
    const bool placed =
        was.selectedTrack >= 0 && was.selectedTrack < static_cast<int32_t>(now.tracks.size()) &&
        was.selectedIndex >= 0 &&
        was.selectedIndex <
            static_cast<int32_t>(now.tracks[static_cast<size_t>(was.selectedTrack)].effects.size());
    now.selectedTrack = placed ? was.selectedTrack : -1;
    now.selectedIndex = placed ? was.selectedIndex : -1;
    // The difference is applied inside a change so that it lands on the undo stack; if the text
    // matches the sequence, CommitChange records nothing.
    BeginChange();
    ApplySequenceChange(*sequence_, Difference(was, std::move(now)), true);
    CommitChange();
    // The sequence now matches the file, so it counts as saved.
    savedRevision_ = revision_;
    // Pictures may have changed with the text: each is read again, by every
    // instance.
    for (TTrack* track = sequence_->firstTrack; track; track = track->next) {
        for (TEffect* e = track->firstEffect; e; e = e->next) {
            if (!e->plugin || !e->settings) continue;
            const int64_t size = e->plugin->info.settingsSize;
            for (int32_t slot = 0; slot < e->plugin->info.pictureSlots; ++slot) {
                // Picture names sit in fixed-size slots starting at settings byte 8; the loop
                // stops at the first slot that would reach past settingsSize.
                const int64_t offset = 8 + int64_t{PLUGIN_FILE_SLOT_SIZE} * slot;
                if (offset + PLUGIN_FILE_SLOT_SIZE > size) break;
                const char* text = reinterpret_cast<const char*>(e->settings) + offset;
                // strnlen stops a name that fills its whole slot without a terminator from reading
                // past the slot.
                const std::string name(text, strnlen(text, PLUGIN_FILE_SLOT_SIZE));
                if (name.empty()) continue;
                // Reported both under the name as stored and under the path the store resolves it
                // to.
                PictureChanged(name.c_str());
                PictureChanged(pictures_.Resolve(name).c_str());
            }
        }
    }
    sequence_->ShutDownEffects();
    pictures_.Attach(sequence_.get());
    return true;
}

// On failure the message goes to problem when it is given; otherwise it is shown in a box with
// more appended. Files over kMaxText (67,108,864 bytes) are refused. The picture store is changed
// only after the text has been read without a mistake.
bool EditorDocument::ReadText(const std::string& path, TSequence* sequence, std::string* problem) {
    auto refuse = [&](const std::string& text, const char* more) {
        if (problem) {
            *problem = text;
        } else {
            ShowMessage(text + more, "Open", MB_ICONEXCLAMATION);
        }
        return false;
    };
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || size > kMaxText || !in) return refuse("Could not read " + path + ".", "");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SequenceTextFiles files;
    std::string mistake;
    if (!ReadSequenceText(text, path, manager_, sequence, &files, &mistake))
        return refuse(mistake, "\nThe file was not opened.");
    // The pictures stay where they are: listed ones where the list says, the
    // others beside the text when they are there (else by their own name).
    pictures_.Clear();
    const fs::path base = fs::absolute(fs::path(path), error).parent_path();
    textFolder_ = base.string();
    for (const TextPicture& picture : files.pictures) {
        if (picture.file.empty()) continue;
        const fs::path file = picture.file;
        // A relative file is found from the text's folder; the spelling used in the text is kept
        // as the listed name.
        pictures_.AddReference(picture.name, file.is_absolute() ? file : base / file, picture.file);
    }
    for (const PictureUse& use : files.uses) {
        const fs::path beside = base / use.name;
        // A used name is added from beside the text only when no listed picture already resolves
        // it, the name is relative, and such a file exists there.
        if (pictures_.Resolve(use.name) == use.name && !fs::path(use.name).is_absolute() &&
            fs::is_regular_file(beside, error))
            pictures_.AddReference(use.name, beside, std::string());
    }
    return true;
}

// Returns 2 when the user declines to overwrite, 0 when writing fails and 1 on success; ownFile
// skips the question.
int32_t EditorDocument::WriteText(const std::string& path, bool ownFile) {
    std::error_code error;
    if (!ownFile && fs::exists(path, error) &&
        ShowMessage("File already exists. Overwrite?", path, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 2;
    // Embedded pictures go to a folder beside the text, which names them;
    // pictures the text referred to stay references to their files.
    std::vector<TextPicture> listed;
    const fs::path target = fs::absolute(fs::path(path), error);
    const fs::path folder = target.parent_path();
    // When writing back into the folder the text came from, each reference keeps its own spelling;
    // pictures found only beside the text are left off the list, because ReadText finds them there
    // again.
    const bool sameFolder = !textFolder_.empty() && fs::path(textFolder_) == folder;
    const fs::path folderName = target.stem().string() + ".pictures";
    std::set<std::string> taken;
    for (const PictureStore::Picture& picture : pictures_.Pictures()) {
        if (!picture.embedded) {
            if (sameFolder) {
                if (!picture.listed.empty()) listed.push_back({picture.name, picture.listed, 0});
                continue;
            }
            // In any other folder, references are written relative to the new folder: /a/c/p.png
            // seen from /a/b becomes ../c/p.png. When no relative path exists, the full file path
            // is kept.
            const fs::path relative = fs::path(picture.file).lexically_relative(folder);
            listed.push_back(
                {picture.name, relative.empty() ? picture.file : relative.generic_string(), 0});
            continue;
        }
        // The stored file takes the last part of the picture's name, with colons and control
        // characters turned into underscores.
        const size_t cut = picture.name.find_last_of("/\\");
        std::string file = cut == std::string::npos ? picture.name : picture.name.substr(cut + 1);
        for (char& c : file)
            if (c == ':' || static_cast<unsigned char>(c) < 32) c = '_';
        if (file.empty() || file == "." || file == "..") file = "picture";
        // Prefixes for duplicates build up: a second p.png becomes 2-p.png, and if that is taken
        // too, 3-2-p.png.
        for (int n = 2; !taken.insert(file).second; ++n) file = std::to_string(n) + "-" + file;
        fs::create_directories(folder / folderName, error);
        // A picture that cannot be copied is reported and left off the list; the other pictures
        // are still written.
        fs::copy_file(picture.file, folder / folderName / file,
                      fs::copy_options::overwrite_existing, error);
        if (error) {
            ShowMessage("Unable to store file:" + picture.name, path, MB_ICONEXCLAMATION);
            continue;
        }
        listed.push_back({picture.name, (folderName / file).string(), 0});
    }
    // The text replaces any old contents, and a failed flush returns 0.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << WriteSequenceText(*sequence_, listed);
    if (!out.flush()) {
        ShowMessage("Error writing file.", path, MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

int32_t EditorDocument::SaveAs(const std::string& path, bool ownFile) {
    if (!sequence_ || path.empty()) return 0;
    // ownFile counts only when path is the document's own; a different path is asked about like
    // any other.
    ownFile = ownFile && path == path_;
    int32_t result = 0;
    if (LowerExtension(path) == ".toml") {
        result = WriteText(path, ownFile);
    } else {
        OwnFileBoxes boxes(CurrentMessageBoxes(), ownFile ? path : std::string());
        ScopedMessageBoxes scope(&boxes);
        // Save asks this callback for each picture's file; it is set only for the duration of the
        // Save call.
        sequence_->picturePath = [this](const std::string& name) {
            return pictures_.Resolve(name);
        };
        result = sequence_->Save(path.c_str());
        sequence_->picturePath = nullptr;
        pictures_.Attach(sequence_.get());
    }
    // Only a successful save takes the new path and marks the revision as saved. A text save also
    // records its folder, so a later text save into that folder keeps the listed spellings.
    if (result == 1) {
        path_ = path;
        savedRevision_ = revision_;
        recoveredFrom_.clear();
        if (LowerExtension(path) == ".toml") {
            std::error_code error;
            textFolder_ = fs::absolute(fs::path(path), error).parent_path().string();
        }
    }
    return result;
}

std::string EditorDocument::Title() const {
    const std::string name = !path_.empty()           ? path_
                             : recoveredFrom_.empty() ? std::string("untitled")
                                                      : "recovered from " + recoveredFrom_;
    // For example, with no path after a damaged x.cws, the title is "CWEditor - recovered from
    // x.cws", with " *" added when the document is modified.
    return "CWEditor - " + name + (Modified() ? " *" : "");
}

void EditorDocument::BeginChange() {
    // A second BeginChange before CommitChange replaces the earlier snapshot.
    if (sequence_) pending_ = TakeSnapshot(*sequence_);
}

void EditorDocument::CommitChange() {
    // Without a snapshot nothing is recorded; an empty difference adds no step and leaves the
    // revision as it was.
    if (!pending_ || !sequence_) return;
    SequenceChange change = Difference(std::move(*pending_), TakeSnapshot(*sequence_));
    pending_.reset();
    if (change.Empty()) return;
    const int64_t after = nextRevision_++;
    const size_t bytes = change.Bytes();
    // The step runs from the current revision to a new number.
    undo_.push_back({std::move(change), revision_, after, bytes});
    historyBytes_ += bytes;
    // A new step makes redo impossible, so the bytes of the redo steps leave the total along with
    // them.
    for (const Revision& r : redo_) historyBytes_ -= r.bytes;
    redo_.clear();
    revision_ = after;
    TrimHistory();
}

// For example, with a limit of 60 bytes and steps of 30, 30 and 50, the first two go and 50
// remains; a single step over the limit is still kept.
void EditorDocument::TrimHistory() {
    // The oldest steps go first; the latest always stays.
    size_t drop = 0;
    while (historyBytes_ > kMaxHistoryBytes && drop + 1 < undo_.size())
        historyBytes_ -= undo_[drop++].bytes;
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(drop));
}

void EditorDocument::CancelChange() {
    pending_.reset();
}

// When change returns false the snapshot is dropped and no step is recorded, even if the sequence
// was altered.
bool EditorDocument::Change(const std::function<bool()>& change) {
    BeginChange();
    const bool changed = change();
    if (changed) {
        CommitChange();
    } else {
        CancelChange();
    }
    return changed;
}

// Takes the newest step from from, applies it backward for undo or forward for redo, moves
// revision_ to the matching end, and puts the step on to. Any open change is dropped first. Byte
// totals stay the same because the step only moves between stacks.
bool EditorDocument::Step(std::vector<Revision>& from, std::vector<Revision>& to, bool forward) {
    if (from.empty() || !sequence_) return false;
    pending_.reset();
    Revision revision = std::move(from.back());
    from.pop_back();
    ApplySequenceChange(*sequence_, revision.change, forward);
    revision_ = forward ? revision.after : revision.before;
    to.push_back(std::move(revision));
    return true;
}

bool EditorDocument::Undo() {
    return Step(undo_, redo_, false);
}

bool EditorDocument::Redo() {
    return Step(redo_, undo_, true);
}
