// Handles for run-time buffers kept in stored settings records: a record
// holds a 4-byte handle, never a pointer. 0 means none, and a handle the
// table does not know (a stale or hostile value from a file) counts as none.
#pragma once

#include <cstddef>
#include <cstdint>

// A zero-filled buffer of bytes; its handle, or 0 when it cannot be had.
uint32_t AllocateBuffer(size_t bytes);
// The buffer of a handle, or null for 0 and unknown handles.
void* BufferOf(uint32_t handle);
// The byte size of a handle's buffer (0 for unknown handles).
size_t BufferSize(uint32_t handle);
// Frees the buffer; unknown handles are ignored.
void FreeBuffer(uint32_t handle);

template <typename T>
T* BufferAs(uint32_t handle) {
    return static_cast<T*>(BufferOf(handle));
}

// The buffer of the handle when it holds at least bytes; otherwise a fresh
// zero-filled one (the old one freed) whose handle is stored back.
void* EnsureBuffer(uint32_t* handle, size_t bytes);
