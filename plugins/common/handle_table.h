// Handles for run-time buffers kept in stored settings records: a record
// holds a 4-byte handle, never a pointer. 0 means none. A handle belongs to
// the settings record it was made for; one the table does not know, or one
// that another record owns (a stale, copied or hostile value from a file),
// counts as none.
#pragma once

#include <cstddef>
#include <cstdint>

// A zero-filled buffer of bytes for the record at owner; its handle, or 0
// when it cannot be had.
uint32_t AllocateBuffer(const void* owner, size_t bytes);
// The buffer of a handle of owner's, or null.
void* BufferOf(const void* owner, uint32_t handle);
// The byte size of a handle's buffer (0 for none).
size_t BufferSize(const void* owner, uint32_t handle);
// Frees owner's buffer; any other handle is ignored.
void FreeBuffer(const void* owner, uint32_t handle);
// Frees owner's buffer of the handle and clears the handle (a stored record
// keeps no handle past done).
void ReleaseBuffer(const void* owner, uint32_t& handle);

template <typename T>
T* BufferAs(const void* owner, uint32_t handle) {
    return static_cast<T*>(BufferOf(owner, handle));
}

// Owner's buffer of the handle when it holds at least bytes; otherwise a
// fresh zero-filled one (an old one of owner's freed) whose handle is stored
// back.
void* EnsureBuffer(const void* owner, uint32_t* handle, size_t bytes);
