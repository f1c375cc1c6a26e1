// Block files: a plain run of typed, length-prefixed blocks with no file header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "player/images/picture_source.h"
#include "plugin_interface/plugin_interface.h"

class TBlockFile;

enum BlockKind : int32_t {
    kHeaderBlock = 1,
    kEffectBlock = 3,
    kDataBlock = 4,
};

class TBlock {
public:
    explicit TBlock(TBlockFile* owner);
    virtual ~TBlock() = default;
    TBlock(const TBlock&) = delete;
    TBlock& operator=(const TBlock&) = delete;

    // Each writes its 8-byte header and body / reads its body from the
    // stream's current position. Non-zero on success.
    virtual int32_t Write();
    virtual int32_t Read();

    TBlockFile* owner;
    int32_t kind = -1;
    int64_t bodyPosition = -1;
    int32_t loaded = 0;
    int32_t totalSize = -1;
    TBlock* next = nullptr;
};

class THeaderBlock : public TBlock {
public:
    explicit THeaderBlock(TBlockFile* owner);
    int32_t Write() override;
    int32_t Read() override;

    int32_t version = 4;
    int32_t reserved = 0;
    int32_t trackCount = 0;
    float rate = 0.0625f;
};

class TEffectBlock : public TBlock {
public:
    explicit TEffectBlock(TBlockFile* owner);
    int32_t Write() override;
    int32_t Read() override;

    PluginInfo info{};
    int32_t start = 0;
    int32_t end = 0;
    int32_t enabled = 1;
    int32_t opacity = 255;
    int32_t blendMode = 0;
    int32_t pluginKind = 0;  // 0 effect, 1 fader; written, not read back
    int32_t trackNumber = -1;
    std::vector<uint8_t> settings;  // info.settingsSize bytes
    // Why the last Read failed, as the user is told; empty after a good read.
    std::string readProblem;
};

class TDataBlock : public TBlock {
public:
    explicit TDataBlock(TBlockFile* owner);
    int32_t Write() override;
    int32_t Read() override;

    int32_t dataLength = 0;
    char name[256] = {};
    std::vector<uint8_t> data;  // empty when read from a file
    bool hasData = false;
};

struct FoundData {
    FILE* stream = nullptr;  // positioned at the data bytes; owned by the block file
    int32_t totalSize = 0;
    int64_t bodyPosition = 0;
    int32_t dataLength = 0;  // bytes of the embedded file (checked against the block)
};

// Where and why a directory scan stopped before the end of the file.
struct DirectoryDamage {
    int64_t offset = -1;  // bytes before it are whole; -1: no damage
    std::string cause;
};

class TBlockFile : public PictureSource {
public:
    TBlockFile() = default;
    ~TBlockFile() override;
    TBlockFile(const TBlockFile&) = delete;
    TBlockFile& operator=(const TBlockFile&) = delete;

    int32_t OpenWrite(const char* path);
    int32_t OpenRead(const char* path);
    void Close();
    // Appends block (owned from now on) to its owner's chain.
    static void Add(TBlock* block);
    int32_t WriteAll();
    // Builds the chain from the file. 0 when the scan stopped before the end
    // of the file (see damage); the blocks before stay usable either way.
    int32_t ReadDirectory();
    TBlock* FindFirst(int32_t kind);
    TBlock* FindNext(int32_t kind);
    // The first data block named name (case-insensitive); stream positioned
    // at its bytes. False when there is no stream or no match.
    bool FindData(const char* name, FoundData* found);
    // An embedded picture: its data block's bytes, no more than the block holds.
    bool FindPicture(const char* name, FILE** stream, int64_t* length) override;

    std::string path;
    FILE* stream = nullptr;
    TBlock* firstBlock = nullptr;
    TBlock* cursor = nullptr;
    TBlock* lastBlock = nullptr;  // the chain's end, so that Add does not walk it
    int64_t fileSize = 0;
    DirectoryDamage damage;  // set by ReadDirectory
};
