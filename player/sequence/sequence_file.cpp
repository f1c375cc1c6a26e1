// Loading and saving sequences as block files.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/message_box.h"
#include "player/plugin_host/plugin.h"
#include "player/plugin_host/plugin_manager.h"
#include "player/sequence/block_file.h"
#include "player/sequence/sequence.h"
#include "replacing_file.h"

namespace {

// Load refuses any file whose header carries a different version.
constexpr int32_t kFormatVersion = 4;
// More tracks than any editor makes; a larger count is a damaged file.
constexpr int32_t kMaxTracks = 256;
// How many effects a load reads between two progress reports.
constexpr int32_t kProgressStep = 1024;
// Embedded pictures are read whole; anything larger is not a picture here.
constexpr long kMaxEmbeddedFile = 64L << 20;

// The file-name slot `index` of a settings block, as a string.
std::string SlotPath(const uint8_t* settings, int32_t size, int32_t index) {
    // Slots follow the block's two leading words (8 bytes) and are PLUGIN_FILE_SLOT_SIZE bytes
    // each; the offset is computed in 64 bits, and a slot reaching past size gives an empty
    // string.
    const int64_t offset = 8 + int64_t{PLUGIN_FILE_SLOT_SIZE} * index;
    if (offset + PLUGIN_FILE_SLOT_SIZE > size) return std::string();
    const char* slot = reinterpret_cast<const char*>(settings + offset);
    // Reads up to the first zero and at most one byte short of the slot, so the slot's last byte
    // is never part of the path.
    return std::string(slot, strnlen(slot, PLUGIN_FILE_SLOT_SIZE - 1));
}

void SetSlotPath(uint8_t* settings, int32_t size, int32_t index, const std::string& path) {
    const int64_t offset = 8 + int64_t{PLUGIN_FILE_SLOT_SIZE} * index;
    // A slot past size is left alone; otherwise it is zeroed and the path is cut one byte short,
    // so it always ends in a zero.
    if (offset + PLUGIN_FILE_SLOT_SIZE > size) return;
    char* slot = reinterpret_cast<char*>(settings + offset);
    std::memset(slot, 0, PLUGIN_FILE_SLOT_SIZE);
    std::memcpy(slot, path.data(), std::min<size_t>(path.size(), PLUGIN_FILE_SLOT_SIZE - 1));
}

// "../data/" and the part of the path after its last "/" or "\".
std::string DataFolderPath(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    // E.g. "pics/logo.png" gives "../data/logo.png"; a path with no separator is used whole.
    return "../data/" + (cut == std::string::npos ? path : path.substr(cut + 1));
}

std::string UpperExtension(const std::string& path) {
    // Takes the last three characters, upper-cased: "demo.cws" gives "CWS"; a shorter path is used
    // whole.
    std::string last = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    for (char& c : last) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return last;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? ftell(f) : -1;
    // A file over kMaxEmbeddedFile, or of unknown size, is refused; an empty file succeeds with an
    // empty vector.
    ok = ok && size >= 0 && size <= kMaxEmbeddedFile && fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->assign(static_cast<size_t>(size), 0);
        ok = size == 0 || fread(bytes->data(), static_cast<size_t>(size), 1, f) == 1;
    }
    fclose(f);
    return ok;
}

// "1 effect", "3 effects".
std::string Count(int32_t n, const char* thing) {
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

}  // namespace

int32_t TSequence::Load(const char* path, TPluginManager* manager, const LoadProgress& progress) {
    // Any earlier block file is dropped first. fail deletes the new one and leaves blockFile null,
    // so only a whole or damaged load keeps a file open.
    delete blockFile;
    blockFile = new TBlockFile();
    auto fail = [this]() {
        delete blockFile;
        blockFile = nullptr;
        return 0;
    };
    if (!path || !blockFile->OpenRead(path)) return fail();
    // A directory that ends early still offers the blocks found before.
    blockFile->ReadDirectory();
    auto* header = static_cast<THeaderBlock*>(blockFile->FindFirst(kHeaderBlock));
    if (!header || !header->Read()) {
        ShowNotice("Did not find header block. This does not seem to be a valid Candlewheel file.");
        return fail();
    }
    if (header->version != kFormatVersion) {
        ShowNotice("This Candlewheel file has a wrong version number. Unable to read.");
        return fail();
    }
    if (header->trackCount > kMaxTracks) {
        ShowMessage("This Candlewheel file claims " + std::to_string(header->trackCount) +
                        " tracks (at most " + std::to_string(kMaxTracks) +
                        " are possible). Unable to read.",
                    "Load...", MB_ICONEXCLAMATION);
        return fail();
    }
    // Tracks already present count toward the header's number; more are appended until it is
    // reached, and none are removed.
    rate = header->rate;
    while (trackCount < header->trackCount) AppendTrack();

    // The tracks by stored number + 1, and per track its effects by start, so
    // that placing an effect does not walk the chain: the reader meets the
    // effects of a saved file in order, each after the last of its track.
    std::vector<TTrack*> tracks;
    // tracks[i] is the track with Index() i, which Save stores as i - 1.
    for (TTrack* t = firstTrack; t; t = t->next) tracks.push_back(t);
    std::vector<std::map<int32_t, TEffect*>> byStart(tracks.size());
    std::vector<TEffect*> lastOf(tracks.size(), nullptr);
    // Effects already on the tracks are indexed too, so new ones are placed among them; for an
    // equal start, the later effect in the chain wins.
    for (size_t i = 0; i < tracks.size(); ++i) {
        for (TEffect* e = tracks[i]->firstEffect; e; e = e->next) {
            byStart[i].insert_or_assign(e->start, e);
            lastOf[i] = e;
        }
    }
    int32_t total = 0;
    // total counts every effect block in the directory and is the denominator for progress.
    for (TBlock* b = blockFile->firstBlock; b; b = b->next) total += b->kind == kEffectBlock;
    int32_t read = 0;
    int32_t kept = 0;
    int32_t leftOut = 0;

    for (auto* block = static_cast<TEffectBlock*>(blockFile->FindFirst(kEffectBlock)); block;
         block = static_cast<TEffectBlock*>(blockFile->FindNext(kEffectBlock))) {
        // Reported before blocks 0, 1024, 2048 and so on are read, and once more at the end.
        if (progress && read % kProgressStep == 0) progress(read, total);
        ++read;
        if (!block->Read()) {
            ShowMessage("Error: Damaged effect block. " + block->readProblem, "Load...",
                        MB_ICONEXCLAMATION);
            // Leaving here keeps the effects already placed on the tracks but drops the block
            // file.
            return fail();
        }
        // Computed in 64 bits so that + 1 cannot overflow; a stored -1 is the first track.
        const int64_t index = int64_t{block->trackNumber} + 1;
        if (index < 0 || index >= static_cast<int64_t>(tracks.size())) {
            ShowMessage("Error: Illegal track number.", "Load...", MB_ICONEXCLAMATION);
            return fail();
        }
        TTrack* track = tracks[static_cast<size_t>(index)];
        TPlugin* plugin = manager ? manager->Find(&block->info) : nullptr;
        if (!plugin) {
            ShowMessage("Error: Plugin not found.", block->info.name, MB_ICONEXCLAMATION);
            return fail();
        }
        auto* effect = new TEffect(track);
        effect->plugin = plugin;
        effect->start = block->start;
        effect->end = block->end;
        effect->enabled = block->enabled;
        effect->opacity = block->opacity;
        effect->blendMode = block->blendMode;
        effect->settings = AllocateSettings(plugin->info.settingsSize);
        // Copies the shorter of the stored block and the plug-in's size. A short block leaves the
        // rest zero from AllocateSettings, and extra stored bytes are ignored.
        std::memcpy(effect->settings, block->settings.data(),
                    std::min<size_t>(block->settings.size(),
                                     static_cast<size_t>(plugin->info.settingsSize)));
        // Whatever the file held, changed is set and reserved is zeroed.
        effect->settings->changed = 1;
        effect->settings->reserved = 0;
        // After the last effect whose start is at or before this one's
        // (EffectBefore), then fitted between its neighbours.
        auto& starts = byStart[static_cast<size_t>(index)];
        TEffect*& last = lastOf[static_cast<size_t>(index)];
        TEffect* before = nullptr;
        // In a saved file each effect starts after its track's last, so it goes straight after
        // that one; otherwise the map's greatest start not above this one is used. E.g. with known
        // starts 0 and 500 and a new start 300, upper_bound finds 500, and its predecessor is 0.
        if (last && last->start <= effect->start) {
            before = last;
        } else {
            const auto above = starts.upper_bound(effect->start);
            if (above != starts.begin()) before = std::prev(above)->second;
        }
        // A null before puts the effect at the head of the track.
        effect->InsertAfter(before);
        effect->Fit();
        // One that Fit leaves empty or overlapping has no room on its track.
        if (effect->start > effect->end || (effect->prev && effect->prev->end >= effect->start) ||
            (effect->next && effect->next->start <= effect->end)) {
            // E.g. with a prev ending at 199, a new effect 150..180 has its start moved to 200 by
            // Fit, past its end, so it is removed and counted as left out.
            effect->Remove();
            ++leftOut;
            continue;
        }
        // The end hint makes the in-order case cheap; an equal start replaces the map's entry.
        starts.insert_or_assign(starts.end(), effect->start, effect);
        // last moves only when the effect has become the track's final one.
        if (!effect->next) last = effect;
        ++kept;
    }
    if (progress && total > 0) progress(total, total);
    if (leftOut > 0)
        ShowMessage("Left out " + Count(leftOut, "effect") +
                        " that ended before they started or had no room between the effects "
                        "around them.",
                    "Load...", MB_ICONEXCLAMATION);
    const DirectoryDamage& damage = blockFile->damage;
    // An offset of 0 or more marks a directory that ended early: the effects read stay, blockFile
    // stays open, and the result is still 0.
    if (damage.offset >= 0) {
        int32_t embedded = 0;
        for (TBlock* b = blockFile->firstBlock; b; b = b->next)
            embedded += b->kind == kDataBlock && static_cast<TDataBlock*>(b)->name[0] != 0;
        ShowMessage("This file is damaged after byte " + std::to_string(damage.offset) + " (" +
                        damage.cause + "). Kept what comes before it: " + Count(kept, "effect") +
                        " and " + Count(embedded, "embedded file") +
                        "; the rest of the file is lost.",
                    "Load...", MB_ICONEXCLAMATION);
        // The file did not load whole; what it kept stays, with its pictures.
        return 0;
    }
    return 1;
}

int32_t TSequence::Save(const char* path) {
    if (!path) return 0;
    const std::string target = path;
    const std::string extension = UpperExtension(target);
    // ".cwk" and ".cwc" in any letter case are compiled, and ".cws" needs no question; any other
    // extension must be confirmed.
    const bool compiled = extension == "CWK" || extension == "CWC";
    if (!compiled && extension != "CWS") {
        if (ShowMessage("Extension CWS or CWC is strongly suggested. Do you really want a "
                        "different one?",
                        target, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 2;
    }
    delete blockFile;
    blockFile = new TBlockFile();
    // Every exit below calls drop, so a Save that gets past the extension question leaves
    // blockFile null.
    auto drop = [this]() {
        if (blockFile) blockFile->stream = nullptr;  // the replacing file owns it
        delete blockFile;
        blockFile = nullptr;
    };
    bool existed = false;
    if (FILE* existing = fopen(path, "rb")) {
        fclose(existing);
        existed = true;
        if (ShowMessage("File already exists. Overwrite?", target, MB_YESNO | MB_ICONQUESTION) !=
            IDYES) {
            drop();
            return 2;
        }
    }
    // Written beside the target and put in its place only when all of it is
    // written: a failed save leaves the old file as it was.
    ReplacingFile out;
    if (!out.Open(target)) {
        ShowNotice("Could not create file!");
        drop();
        return 0;
    }
    blockFile->stream = out.Stream();
    blockFile->path = target.substr(0, 255);
    auto* header = new THeaderBlock(blockFile);
    header->trackCount = trackCount;
    header->rate = rate;
    TBlockFile::Add(header);

    ReplacingFile listingFile;
    // A listing that cannot be created is skipped: listing stays null and no lines are written.
    FILE* listing = listingFile.Open(target + ".txt") ? listingFile.Stream() : nullptr;
    for (TTrack* track = firstTrack; track; track = track->next) {
        // Stored as Index() - 1, so the first track is -1, which Load turns back with + 1.
        const int32_t trackNumber = track->Index() - 1;
        for (TEffect* effect = track->firstEffect; effect; effect = effect->next) {
            TPlugin* plugin = effect->plugin;
            // Effects without a plug-in or settings are not saved.
            if (!plugin || !effect->settings) continue;
            auto* block = new TEffectBlock(blockFile);
            block->info = plugin->info;
            block->start = effect->start;
            block->end = effect->end;
            block->enabled = effect->enabled;
            block->opacity = effect->opacity;
            block->blendMode = effect->blendMode;
            block->pluginKind = plugin->kind;
            block->trackNumber = trackNumber;
            // An initialised instance is ended with done before its settings are copied, then
            // marked to be initialised again.
            if (effect->initialised) {
                plugin->done(effect->settings);
                effect->initialised = 0;
                effect->needsInit = 1;
            }
            const int32_t size = plugin->info.settingsSize;
            const auto* bytes = reinterpret_cast<const uint8_t*>(effect->settings);
            block->settings.assign(bytes, bytes + size);

            const int32_t pictures = plugin->info.pictureSlots;
            const int32_t singles = plugin->info.singleSlots;
            if (listing) {
                // Picture slots come first (0 to pictureSlots - 1), then the single slots; empty
                // slots are not listed.
                for (int32_t i = 0; i < pictures; ++i) {
                    const std::string slot = SlotPath(bytes, size, i);
                    if (!slot.empty()) fprintf(listing, "%s  [picture] \n", slot.c_str());
                }
                for (int32_t i = pictures; i < pictures + singles; ++i) {
                    const std::string slot = SlotPath(bytes, size, i);
                    if (!slot.empty()) fprintf(listing, "%s  [single] \n", slot.c_str());
                }
            }
            if (compiled) {
                for (int32_t i = 0; i < pictures; ++i) {
                    const std::string slot = SlotPath(bytes, size, i);
                    if (slot.empty()) continue;
                    auto* data = new TDataBlock(blockFile);
                    // picturePath maps the slot's name to a file; an unreadable file gets a notice
                    // and is left out, and the save goes on.
                    if (!ReadWholeFile(picturePath ? picturePath(slot) : slot, &data->data)) {
                        delete data;
                        ShowNotice("Unable to store file:" + slot);
                        continue;
                    }
                    data->hasData = true;
                    data->dataLength = static_cast<int32_t>(data->data.size());
                    std::strncpy(data->name, slot.c_str(), sizeof(data->name) - 1);
                    TBlockFile::Add(data);
                    if (listing) fprintf(listing, "Stored. \n");
                }
                for (int32_t i = pictures; i < pictures + singles; ++i) {
                    // Singles are read and rewritten only in the block's copy, so the effect in
                    // memory keeps its original path. E.g. "pics/a.bin" is stored as
                    // "../data/a.bin".
                    const std::string slot = SlotPath(block->settings.data(), size, i);
                    if (slot.empty()) continue;
                    const std::string resolved = DataFolderPath(slot);
                    SetSlotPath(block->settings.data(), size, i, resolved);
                    if (listing) fprintf(listing, "Resolved to: %s\n", resolved.c_str());
                }
            }
            TBlockFile::Add(block);
        }
    }
    // errno is cleared so that a WriteAll failure which sets no errno is reported as EIO.
    errno = 0;
    const bool written = blockFile->WriteAll() != 0;
    const int writeError = errno;
    // Dropped before Commit; drop detaches the stream, which Commit still flushes and closes.
    drop();
    // Commit runs only after a good WriteAll. On either failure the listing is abandoned as well,
    // and the target keeps its old content.
    if (!written || !out.Commit()) {
        listingFile.Abandon();
        const std::string cause =
            !written ? std::string(std::strerror(writeError ? writeError : EIO)) : out.Error();
        ShowMessage("Error writing file. " + cause + "." +
                        (existed ? " The file on disk is left as it was." : ""),
                    target, MB_ICONEXCLAMATION);
        return 0;
    }
    // A failed listing is only reported; the save still returns 1.
    if (listing && !listingFile.Commit())
        ShowNotice("Could not write the listing " + target + ".txt: " + listingFile.Error() + ".");
    return 1;
}
