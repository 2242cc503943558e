#pragma once
// The script core's array of values: a shared copy-on-write handle whose storage is a caller's
// block of values, a vector of value pointers (indexes below 100) or an integer-keyed table.
#include <cstdint>

#include "scriptcore/Heap.h"
#include "scriptcore/String.h"

namespace QzCore {

class LiveObject;
class Variant;

struct ArrayData : public Heap {
    enum Kind : int32_t { kStaticBlock = 0, kPointerVector = 1, kSparseTable = 2 };

    int32_t mRefCount = 1;
    void* mStorage = nullptr;
    uint32_t mLength = 0;
    Kind mKind = kStaticBlock;
    uint8_t mCopyOnShare = 0;
    uint8_t mOwnsBlock = 0;
};

class Array : public Heap {
public:
    // Writing an index from here on turns a vector into a table.
    static constexpr uint32_t kVectorLimit = 100;

    Array();
    Array(const Variant* block, int n);
    Array(const Variant* block, int n, bool owns);
    Array(const Array& other);
    Array& operator=(const Array& other);
    ~Array();

    void setStaticData(const Variant* block, int n, bool owns);
    void setStaticData(const Variant* block, int n);

    uint32_t length() const { return mData->mLength; }
    ArrayData::Kind kind() const { return mData->mKind; }
    bool sharesWith(const Array& other) const { return mData == other.mData; }

    const Variant& operator[](unsigned int index) const;
    Variant& operator[](unsigned int index);
    bool isDefined(unsigned int index) const;

    Array& operator+=(const Variant& value);
    Array& operator+=(LiveObject& object);
    Array& operator+=(LiveObject* object);
    Array& operator+=(int value);

    void deleteAt(unsigned int index);
    void removeAt(unsigned int index, unsigned int n);
    void insertAt(unsigned int index, unsigned int n);
    void setLength(unsigned int n);

    void unique();
    ArrayData* makeUnique();

    bool operator==(const Array& other) const;
    bool operator!=(const Array& other) const { return !(*this == other); }
    void toString(String& out) const;
    bool parse(const String& text, int flags);

private:
    void release();
    void toVector();
    void replaceData(ArrayData* data);
    void makePrivate()
    {
        if (mData->mRefCount > 1)
            unique();
    }

    ArrayData* mData;
};

}  // namespace QzCore

void QzArraySetup(bool start);
