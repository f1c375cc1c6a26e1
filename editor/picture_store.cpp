/*
 * Keeps a document's pictures in a temporary folder that belongs to this store alone. Keep copies
 * embedded ones there, whether AddEmbedded reads them from a block file or AddFile reads them from
 * disk; AddReference only records where a referenced file is. The map is keyed by lower-case name,
 * so AddFile or AddReference under an existing name in any case replaces that picture, and order
 * keeps the sequence of addition for Pictures. Any change marks the pack stale; Attach then writes
 * a fresh pack block file from every picture and opens it for a sequence that has none.
 */
#include "editor/picture_store.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "player/sequence/block_file.h"
#include "player/sequence/sequence.h"

namespace fs = std::filesystem;

namespace {

// No picture is larger; anything that claims more is damaged.
constexpr int64_t kMaxPicture = 64LL << 20;

// Names compare without case: "Sky.BMP" and "sky.bmp" are one key.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reads a whole file. It gives false when the size cannot be had, when the size is over
// kMaxPicture (64 MiB), or when the file will not open, so an oversized file is refused before any
// byte is read.
bool ReadFile(const fs::path& path, std::vector<char>* bytes) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || size > static_cast<uintmax_t>(kMaxPicture)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

// The folder name joins the process id and a count of stores made so far, so each store in a
// process, and each process, gets its own folder. The folder is created only when a picture is
// first kept or a pack written. An error finding the temp folder is ignored.
PictureStore::PictureStore() {
    static int counter = 0;
    std::error_code error;
    dir_ = fs::temp_directory_path(error) /
           ("cweditor-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
}

// Deletes the folder with every kept copy and pack; errors are ignored.
PictureStore::~PictureStore() {
    std::error_code error;
    fs::remove_all(dir_, error);
}

// Forgets every picture and deletes the folder. next_ keeps counting, so later file names do not
// repeat earlier ones.
void PictureStore::Clear() {
    pictures_.clear();
    packCurrent_ = false;
    std::error_code error;
    fs::remove_all(dir_, error);
}

// Writes the bytes to a new numbered file in the folder and records it as embedded under the name.
// A failed write returns false and leaves the map as it was.
bool PictureStore::Keep(const std::string& name, const std::vector<char>& bytes) {
    std::error_code error;
    fs::create_directories(dir_, error);
    const fs::path file = dir_ / ("picture" + std::to_string(next_++));
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
    pictures_[Lower(name)] = {name, file.string(), true, std::string(), next_};
    packCurrent_ = false;
    return true;
}

// An empty name is ignored. Otherwise the file is recorded where it is, not copied, and replaces
// any picture of that name.
void PictureStore::AddReference(const std::string& name, const fs::path& file,
                                const std::string& listed) {
    if (name.empty()) return;
    pictures_[Lower(name)] = {name, file.string(), false, listed, next_++};
    packCurrent_ = false;
}

// Copies each loaded data block whose name is not yet held. A block is skipped when its picture
// cannot be found, its length is negative or over kMaxPicture, or it cannot be read whole. Returns
// how many were kept.
int PictureStore::AddEmbedded(TBlockFile* file) {
    if (!file) return 0;
    int kept = 0;
    for (TBlock* block = file->firstBlock; block; block = block->next) {
        if (block->kind != kDataBlock || !block->loaded) continue;
        const auto* data = static_cast<const TDataBlock*>(block);
        // The block's name field need not end in a zero, so its length is bounded by the field's
        // size.
        const std::string name(data->name, strnlen(data->name, sizeof data->name));
        // A name already present, embedded or referenced, wins over a later block of the same
        // name.
        if (name.empty() || pictures_.count(Lower(name))) continue;
        FILE* stream = nullptr;
        int64_t length = 0;
        if (!file->FindPicture(name.c_str(), &stream, &length) || !stream || length < 0 ||
            length > kMaxPicture)
            continue;
        std::vector<char> bytes(static_cast<size_t>(length));
        // An empty picture needs no read. An fread of one item of the full size returns 1 only
        // when every byte came.
        if (length > 0 && std::fread(bytes.data(), bytes.size(), 1, stream) != 1) continue;
        if (Keep(name, bytes)) ++kept;
    }
    return kept;
}

// The bytes are copied into the folder, so later changes to the file on disk do not reach the
// document.
bool PictureStore::AddFile(const std::string& name, const fs::path& file) {
    std::vector<char> bytes;
    return !name.empty() && ReadFile(file, &bytes) && Keep(name, bytes);
}

// Unknown names come back unchanged, to be looked up as given.
std::string PictureStore::Resolve(const std::string& name) const {
    const auto found = pictures_.find(Lower(name));
    return found == pictures_.end() ? name : found->second.file;
}

// The map is ordered by key, so the list is re-sorted by the order recorded when each picture was
// added.
std::vector<PictureStore::Picture> PictureStore::Pictures() const {
    std::vector<Picture> list;
    for (const auto& [key, picture] : pictures_) list.push_back(picture);
    std::sort(list.begin(), list.end(),
              [](const Picture& a, const Picture& b) { return a.order < b.order; });
    return list;
}

// Writes every picture whose file still reads, embedded or referenced, as a named data block; one
// that cannot be read is left out. Each write uses the next count in its name, so an earlier pack
// stays untouched. packCurrent_ becomes true only when WriteAll succeeds, so a failed pack is
// written again on the next call.
bool PictureStore::WritePack() {
    if (packCurrent_) return true;
    // A fresh file each time: a sequence may still read the last one.
    std::error_code error;
    fs::create_directories(dir_, error);
    pack_ = dir_ / ("pictures" + std::to_string(next_++) + ".cwp");
    TBlockFile pack;
    if (!pack.OpenWrite(pack_.string().c_str())) return false;
    for (const auto& [key, picture] : pictures_) {
        std::vector<char> bytes;
        if (!ReadFile(picture.file, &bytes)) continue;
        auto* block = new TDataBlock(&pack);
        block->data.assign(bytes.begin(), bytes.end());
        block->hasData = true;
        block->dataLength = static_cast<int32_t>(bytes.size());
        std::strncpy(block->name, picture.name.c_str(), sizeof block->name - 1);
        TBlockFile::Add(block);
    }
    packCurrent_ = pack.WriteAll() != 0;
    return packCurrent_;
}

// Does nothing when the sequence already has a block file, when there are no pictures, or when the
// pack cannot be written. Otherwise the pack is opened for reading and handed to the sequence,
// which then finds the pictures in it.
void PictureStore::Attach(TSequence* sequence) {
    if (!sequence || sequence->blockFile || pictures_.empty() || !WritePack()) return;
    auto* file = new TBlockFile();
    if (!file->OpenRead(pack_.string().c_str())) {
        delete file;
        return;
    }
    // The block directory is read before the sequence gets the file.
    file->ReadDirectory();
    sequence->blockFile = file;
}
