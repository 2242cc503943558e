#pragma once
// The host objects as the plug-in sees them: a table pointer first, slots called with the object
// ahead of their arguments (layouts and signatures in the host kit's shared definition).
#include <cstdint>

#include "platform/hosts/include/e3d/abi.h"

struct e3_STREAM : e3abi::Object {};
struct e3_interface : e3abi::Object {};

// Stream calls used by the save and load operations.
namespace e3s {
namespace s = e3abi::stream;
inline int32_t read(e3_STREAM* st, void* dst, int32_t n) { return e3abi::call<s::Read>(st, s::kRead, dst, n); }
inline int32_t write(e3_STREAM* st, const void* src, int32_t n) { return e3abi::call<s::Write>(st, s::kWrite, src, n); }
inline int32_t writeWord(e3_STREAM* st, uint16_t v) { return e3abi::call<s::WriteWord>(st, s::kWriteWord, v); }
inline uint16_t readWord(e3_STREAM* st) {
    uint16_t v = 0;
    e3abi::call<s::ReadWord>(st, s::kReadWord, &v);
    return v;
}
inline int32_t openChunk(e3_STREAM* st, uint16_t id) { return e3abi::call<s::OpenChunk>(st, s::kOpenChunk, id); }
inline int32_t closeChunk(e3_STREAM* st) { return e3abi::call<s::CloseChunk>(st, s::kCloseChunk); }
inline int32_t chunkSize(e3_STREAM* st) { return e3abi::call<s::ChunkSize>(st, s::kChunkSize); }
inline int32_t readItems(e3_STREAM* st, void* dst, int32_t n, int32_t size) {
    return e3abi::call<s::ReadItems>(st, s::kReadItems, dst, n, size);
}
inline int32_t writeItems(e3_STREAM* st, const void* src, int32_t n, int32_t size) {
    return e3abi::call<s::WriteItems>(st, s::kWriteItems, src, n, size);
}
inline int32_t writeFloat(e3_STREAM* st, float v) { return e3abi::call<s::WriteFloat>(st, s::kWriteFloat, v); }
inline float readFloat(e3_STREAM* st) {
    float v = 0;
    e3abi::call<s::ReadFloat>(st, s::kReadFloat, &v);
    return v;
}
}  // namespace e3s
