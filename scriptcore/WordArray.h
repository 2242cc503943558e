#pragma once
// Word containers: a shared copy-on-write vector of machine words and its typed wrapper. A word
// is pointer-sized; the containers never own what the words point to.

#include <cstdint>

#include "scriptcore/Heap.h"
#include "scriptcore/Lock.h"

namespace QzCore {

// Storage block of a word array; the words follow the header in the same heap block.
struct SimpleArrayBlock {
    int32_t mRefCount;
    int32_t mCount;
    uint32_t mCapacityWord;  // low 31 bits: capacity in words; top bit: never share
    int32_t mIncrement;

    static constexpr uint32_t kNoShare = 0x80000000u;

    intptr_t* words() { return reinterpret_cast<intptr_t*>(this + 1); }
    const intptr_t* words() const { return reinterpret_cast<const intptr_t*>(this + 1); }
    int capacity() const { return int(mCapacityWord & ~kNoShare); }
    bool noShare() const { return mCapacityWord & kNoShare; }
};
static_assert(sizeof(SimpleArrayBlock) % sizeof(intptr_t) == 0);

class SimpleArray {
public:
    SimpleArray();
    SimpleArray(const SimpleArray& other);
    SimpleArray& operator=(const SimpleArray& other);
    ~SimpleArray();

    int count() const { return mBlock->mCount; }
    int capacity() const { return mBlock->capacity(); }
    int increment() const { return mBlock->mIncrement; }
    intptr_t operator[](int i) const { return mBlock->words()[i]; }
    const intptr_t* words() const { return mBlock->words(); }
    // The words for writing in place; unshares first.
    intptr_t* writableWords()
    {
        unique();
        return mBlock->words();
    }
    // Whether both arrays use one storage block.
    bool sharesWith(const SimpleArray& other) const { return mBlock == other.mBlock; }

    void setSize(int n);
    void append(intptr_t word);
    void insert(intptr_t word, int index);
    void insertGap(int index, int n);
    void removeGap(int index, int n);
    intptr_t removeAt(int index);
    intptr_t remove(intptr_t word);
    int indexOf(intptr_t word) const;
    void clear();
    void setIncrement(int increment);
    void unique();
    SimpleArrayBlock* makeUnique();
    SimpleArray copy(int start, int n) const;
    SimpleArray& operator+=(const SimpleArray& other);
    void merge(const SimpleArray& other, bool zeros);
    // Calls fn(index, address of the word, data) for every non-zero word, in index order.
    void forEach(void (*fn)(int, intptr_t*, intptr_t), intptr_t data) const;
    bool operator==(const SimpleArray& other) const;

private:
    void resizeTo(int capacity);
    void replaceBlock(int capacity, int keep);

    // forEach hands out word addresses, so it may unshare a const array.
    mutable SimpleArrayBlock* mBlock;
};

template <typename T>
class TSimpleArray : public SimpleArray {
public:
    T* operator[](int i) const { return reinterpret_cast<T*>(SimpleArray::operator[](i)); }
    T* get(int i) const { return (*this)[i]; }
    void append(T* p) { SimpleArray::append(reinterpret_cast<intptr_t>(p)); }
    void insert(T* p, int index) { SimpleArray::insert(reinterpret_cast<intptr_t>(p), index); }
    T* removeAt(int index) { return reinterpret_cast<T*>(SimpleArray::removeAt(index)); }
    T* remove(T* p) { return reinterpret_cast<T*>(SimpleArray::remove(reinterpret_cast<intptr_t>(p))); }
    int indexOf(T* p) const { return SimpleArray::indexOf(reinterpret_cast<intptr_t>(p)); }
};

// Smart pointer to a reference-counted object (mRefCount and release(), as Refcountable has).
template <typename T>
class InterfacePtr {
public:
    InterfacePtr() = default;
    InterfacePtr(T* p) : mPtr(p) { addRef(); }
    InterfacePtr(const InterfacePtr& other) : mPtr(other.mPtr) { addRef(); }
    ~InterfacePtr()
    {
        if (mPtr)
            mPtr->release();
    }
    InterfacePtr& operator=(const InterfacePtr& other)
    {
        InterfacePtr keep(other);
        T* old = mPtr;
        mPtr = keep.mPtr;
        keep.mPtr = old;
        return *this;
    }
    InterfacePtr& operator=(T* p) { return *this = InterfacePtr(p); }

    T* get() const { return mPtr; }
    T* operator->() const { return mPtr; }
    T& operator*() const { return *mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }
    bool operator==(const InterfacePtr& other) const { return mPtr == other.mPtr; }

private:
    void addRef()
    {
        if (mPtr)
            QzAtomicInc(&mPtr->mRefCount);
    }

    T* mPtr = nullptr;
};

}  // namespace QzCore
