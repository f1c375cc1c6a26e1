/*
 * Keeps run-time buffers in one process-wide map from 32-bit handles to calloc'd memory tagged
 * with its owner's address. Every lookup goes through Find, which treats 0, an unknown handle or
 * another owner's handle as none. Each call therefore yields null, 0 or nothing for such a handle.
 */
#include "plugins/common/handle_table.h"

#include <cstdlib>
#include <unordered_map>

namespace {

struct Buffer {
    const void* owner;
    void* data;
    size_t bytes;
};

std::unordered_map<uint32_t, Buffer>& Table() {
    // A function-local static, so the map is built on first use.
    static std::unordered_map<uint32_t, Buffer> table;
    return table;
}

// Handles are never reused within a run, so a stale one stays unknown.
uint32_t nextHandle = 0x5EED0001;

const Buffer* Find(const void* owner, uint32_t handle) {
    if (handle == 0) return nullptr;
    const auto it = Table().find(handle);
    return it == Table().end() || it->second.owner != owner ? nullptr : &it->second;
}

}  // namespace

uint32_t AllocateBuffer(const void* owner, size_t bytes) {
    // A zero-byte request still allocates one byte so calloc can succeed, while the recorded size
    // stays 0.
    void* data = std::calloc(bytes ? bytes : 1, 1);
    if (!data) return 0;
    uint32_t handle = nextHandle++;
    // Skips 0 when the counter wraps, since 0 means no buffer.
    if (handle == 0) handle = nextHandle++;
    Table()[handle] = {owner, data, bytes};
    return handle;
}

void* BufferOf(const void* owner, uint32_t handle) {
    const Buffer* b = Find(owner, handle);
    return b ? b->data : nullptr;
}

size_t BufferSize(const void* owner, uint32_t handle) {
    const Buffer* b = Find(owner, handle);
    return b ? b->bytes : 0;
}

void FreeBuffer(const void* owner, uint32_t handle) {
    const Buffer* b = Find(owner, handle);
    if (!b) return;
    std::free(b->data);
    Table().erase(handle);
}

void ReleaseBuffer(const void* owner, uint32_t& handle) {
    FreeBuffer(owner, handle);
    handle = 0;
}

void* EnsureBuffer(const void* owner, uint32_t* handle, size_t bytes) {
    // Reuses the buffer only when it is large enough; otherwise the old contents are freed and the
    // new buffer is zero-filled.
    if (BufferOf(owner, *handle) && BufferSize(owner, *handle) >= bytes)
        return BufferOf(owner, *handle);
    FreeBuffer(owner, *handle);
    *handle = AllocateBuffer(owner, bytes);
    return BufferOf(owner, *handle);
}
