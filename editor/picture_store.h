// The pictures a document carries besides the files on disk: those embedded
// in the compiled file it was opened from (kept as files in a folder of their
// own, so that saving can embed them again) and those its text form names
// (references to their files, read where they are). A sequence looks them up
// in a block file made of them while it has no file of its own open (after a
// save, after undo).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

class TBlockFile;
class TSequence;

class PictureStore {
public:
    struct Picture {
        std::string name;  // as the effects name it
        std::string file;  // the kept copy, or the referenced file
        bool embedded = true;
        // A reference's file as the text listed it; empty when it was found
        // beside the text.
        std::string listed;
        int order = 0;
    };

    PictureStore();
    ~PictureStore();
    PictureStore(const PictureStore&) = delete;
    PictureStore& operator=(const PictureStore&) = delete;

    void Clear();
    // Every embedded picture of a block file; the number kept.
    int AddEmbedded(TBlockFile* file);
    // A file under the name the effects use, copied; false when it cannot
    // be read.
    bool AddFile(const std::string& name, const std::filesystem::path& file);
    // A file under the name the effects use, read from where it is.
    void AddReference(const std::string& name, const std::filesystem::path& file,
                      const std::string& listed);
    // Where a picture of that name is read from: the kept copy, else the name.
    std::string Resolve(const std::string& name) const;
    // A sequence without an open file gets one holding the kept pictures.
    void Attach(TSequence* sequence);
    // In the order they were added.
    std::vector<Picture> Pictures() const;
    bool Empty() const { return pictures_.empty(); }

private:
    bool Keep(const std::string& name, const std::vector<char>& bytes);
    bool WritePack();

    std::filesystem::path dir_;
    std::filesystem::path pack_;
    bool packCurrent_ = false;
    int next_ = 0;
    std::map<std::string, Picture> pictures_;  // by lower-case name
};
