#pragma once
// An e3_STREAM over a byte buffer. A stream made from bytes reads them; an empty one collects
// what is written. Chunks are a 16-bit id and a 32-bit length (header included), little-endian.
// Every slot call is journalled as "slot arguments".
#include <cstdint>
#include <set>
#include <vector>

#include "platform/hosts/common/Journal.h"
#include "platform/hosts/include/e3d/abi.h"

namespace hostkit::e3d {

class MemoryStream {
public:
    MemoryStream();
    explicit MemoryStream(std::vector<uint8_t> bytes);
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // The object handed to the plug-in: its first word is the slot table.
    void* object() { return &mObject; }
    template <class T>
    T* as() { return reinterpret_cast<T*>(&mObject); }

    const std::vector<uint8_t>& bytes() const { return mBytes; }
    size_t position() const { return mPos; }
    bool reading() const { return mReading; }
    Journal& journal() { return mJournal; }
    // Slots listed here answer failure (0) without doing anything.
    std::set<int>& failing() { return mFailing; }

private:
    struct Object {
        e3abi::Slot* vtbl;
        MemoryStream* self;
    };
    static MemoryStream& of(void* obj) { return *static_cast<Object*>(obj)->self; }
    static e3abi::Slot* table();
    bool take(void* dst, size_t n);
    void put(const void* src, size_t n);

    static int32_t sRead(void*, void*, int32_t);
    static int32_t sWrite(void*, const void*, int32_t);
    static int32_t sWriteWord(void*, uint16_t);
    static int32_t sReadWord(void*, uint16_t*);
    static int32_t sOpenChunk(void*, uint16_t);
    static int32_t sCloseChunk(void*);
    static int32_t sChunkSize(void*);
    static int32_t sReadItems(void*, void*, int32_t, int32_t);
    static int32_t sWriteItems(void*, const void*, int32_t, int32_t);
    static int32_t sWriteFloat(void*, float);
    static int32_t sReadFloat(void*, float*);

    Object mObject;
    std::vector<uint8_t> mBytes;
    size_t mPos = 0;
    bool mReading;
    std::vector<size_t> mChunks;  // writing: header offsets; reading: chunk ends
    std::vector<size_t> mChunkStarts;
    Journal mJournal;
    std::set<int> mFailing;
};

}  // namespace hostkit::e3d
