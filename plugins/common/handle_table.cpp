#include "plugins/common/handle_table.h"

#include <cstdlib>
#include <unordered_map>

namespace {

struct Buffer {
    void* data;
    size_t bytes;
};

// Handles are never reused within a run, so a stale one stays unknown.
std::unordered_map<uint32_t, Buffer>& Table() {
    static std::unordered_map<uint32_t, Buffer> table;
    return table;
}
uint32_t nextHandle = 0x5EED0001;

}  // namespace

uint32_t AllocateBuffer(size_t bytes) {
    void* data = std::calloc(bytes ? bytes : 1, 1);
    if (!data) return 0;
    uint32_t handle = nextHandle++;
    if (handle == 0) handle = nextHandle++;
    Table()[handle] = {data, bytes};
    return handle;
}

void* BufferOf(uint32_t handle) {
    const auto it = Table().find(handle);
    return it == Table().end() ? nullptr : it->second.data;
}

size_t BufferSize(uint32_t handle) {
    const auto it = Table().find(handle);
    return it == Table().end() ? 0 : it->second.bytes;
}

void FreeBuffer(uint32_t handle) {
    const auto it = Table().find(handle);
    if (it == Table().end()) return;
    std::free(it->second.data);
    Table().erase(it);
}

void* EnsureBuffer(uint32_t* handle, size_t bytes) {
    if (BufferOf(*handle) && BufferSize(*handle) >= bytes) return BufferOf(*handle);
    FreeBuffer(*handle);
    *handle = AllocateBuffer(bytes);
    return BufferOf(*handle);
}
