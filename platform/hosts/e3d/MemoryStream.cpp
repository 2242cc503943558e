#include "platform/hosts/e3d/MemoryStream.h"

#include <cstring>
#include <string>

#include "platform/hosts/common/Traps.h"

namespace hostkit::e3d {

namespace s = e3abi::stream;

MemoryStream::MemoryStream() : mObject{table(), this}, mReading(false) {}

MemoryStream::MemoryStream(std::vector<uint8_t> bytes)
    : mObject{table(), this}, mBytes(std::move(bytes)), mReading(true) {}

e3abi::Slot* MemoryStream::table() {
    static SlotTable<s::kSlotCount> t = [] {
        SlotTable<s::kSlotCount> slots;
        slots.set(s::kRead, &sRead);
        slots.set(s::kWrite, &sWrite);
        slots.set(s::kWriteWord, &sWriteWord);
        slots.set(s::kReadWord, &sReadWord);
        slots.set(s::kOpenChunk, &sOpenChunk);
        slots.set(s::kCloseChunk, &sCloseChunk);
        slots.set(s::kChunkSize, &sChunkSize);
        slots.set(s::kReadItems, &sReadItems);
        slots.set(s::kWriteItems, &sWriteItems);
        slots.set(s::kWriteFloat, &sWriteFloat);
        slots.set(s::kReadFloat, &sReadFloat);
        return slots;
    }();
    return t.data();
}

bool MemoryStream::take(void* dst, size_t n) {
    size_t end = mChunks.empty() || !mReading ? mBytes.size() : mChunks.back();
    if (!mReading || n > end - mPos || mPos > end) return false;
    std::memcpy(dst, mBytes.data() + mPos, n);
    mPos += n;
    return true;
}

void MemoryStream::put(const void* src, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(src);
    mBytes.insert(mBytes.end(), b, b + n);
}

int32_t MemoryStream::sRead(void* o, void* dst, int32_t n) {
    MemoryStream& m = of(o);
    m.mJournal.add("15 " + std::to_string(n));
    if (m.mFailing.count(s::kRead) || n < 0 || !dst) return 0;
    return m.take(dst, size_t(n)) ? n : 0;
}

int32_t MemoryStream::sWrite(void* o, const void* src, int32_t n) {
    MemoryStream& m = of(o);
    m.mJournal.add("16 " + std::to_string(n));
    if (m.mFailing.count(s::kWrite) || m.mReading || n < 0 || !src) return 0;
    m.put(src, size_t(n));
    return n;
}

int32_t MemoryStream::sWriteWord(void* o, uint16_t v) {
    MemoryStream& m = of(o);
    m.mJournal.add("24 " + std::to_string(v));
    if (m.mFailing.count(s::kWriteWord) || m.mReading) return 0;
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    m.put(b, 2);
    return 1;
}

int32_t MemoryStream::sReadWord(void* o, uint16_t* v) {
    MemoryStream& m = of(o);
    m.mJournal.add("25");
    uint8_t b[2];
    if (m.mFailing.count(s::kReadWord) || !v || !m.take(b, 2)) return 0;
    *v = uint16_t(b[0] | (b[1] << 8));
    return 1;
}

int32_t MemoryStream::sOpenChunk(void* o, uint16_t id) {
    MemoryStream& m = of(o);
    m.mJournal.add("39 " + std::to_string(id));
    if (m.mFailing.count(s::kOpenChunk)) return 0;
    if (!m.mReading) {
        m.mChunks.push_back(m.mBytes.size());
        const uint8_t header[6] = {uint8_t(id), uint8_t(id >> 8), 0, 0, 0, 0};
        m.put(header, 6);
        return 1;
    }
    uint8_t h[6];
    size_t at = m.mPos;
    if (!m.take(h, 6)) return 0;
    uint32_t len = uint32_t(h[2]) | uint32_t(h[3]) << 8 | uint32_t(h[4]) << 16 | uint32_t(h[5]) << 24;
    size_t limit = m.mChunks.empty() ? m.mBytes.size() : m.mChunks.back();
    if (uint16_t(h[0] | h[1] << 8) != id || len < 6 || len > limit - at) {
        m.mPos = at;
        return 0;
    }
    m.mChunks.push_back(at + len);
    m.mChunkStarts.push_back(at + 6);
    return 1;
}

int32_t MemoryStream::sCloseChunk(void* o) {
    MemoryStream& m = of(o);
    m.mJournal.add("40");
    if (m.mChunks.empty()) return 0;
    if (!m.mReading) {
        size_t at = m.mChunks.back();
        uint32_t len = uint32_t(m.mBytes.size() - at);
        for (int i = 0; i < 4; ++i) m.mBytes[at + 2 + size_t(i)] = uint8_t(len >> (8 * i));
    } else {
        m.mPos = m.mChunks.back();
        m.mChunkStarts.pop_back();
    }
    m.mChunks.pop_back();
    return 1;
}

int32_t MemoryStream::sChunkSize(void* o) {
    MemoryStream& m = of(o);
    m.mJournal.add("41");
    if (!m.mReading || m.mChunks.empty()) return 0;
    return int32_t(m.mChunks.back() - m.mChunkStarts.back());
}

int32_t MemoryStream::sReadItems(void* o, void* dst, int32_t n, int32_t size) {
    MemoryStream& m = of(o);
    m.mJournal.add("45 " + std::to_string(n) + " " + std::to_string(size));
    if (m.mFailing.count(s::kReadItems) || n < 0 || size < 0 || !dst) return 0;
    return m.take(dst, size_t(n) * size_t(size)) ? n : 0;
}

int32_t MemoryStream::sWriteItems(void* o, const void* src, int32_t n, int32_t size) {
    MemoryStream& m = of(o);
    m.mJournal.add("46 " + std::to_string(n) + " " + std::to_string(size));
    if (m.mFailing.count(s::kWriteItems) || m.mReading || n < 0 || size < 0 || !src) return 0;
    m.put(src, size_t(n) * size_t(size));
    return n;
}

int32_t MemoryStream::sWriteFloat(void* o, float v) {
    MemoryStream& m = of(o);
    m.mJournal.add("54 " + number(v));
    if (m.mFailing.count(s::kWriteFloat) || m.mReading) return 0;
    m.put(&v, 4);
    return 1;
}

int32_t MemoryStream::sReadFloat(void* o, float* v) {
    MemoryStream& m = of(o);
    m.mJournal.add("55");
    if (m.mFailing.count(s::kReadFloat) || !v) return 0;
    return m.take(v, 4) ? 1 : 0;
}

}  // namespace hostkit::e3d
