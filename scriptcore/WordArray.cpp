#include "scriptcore/WordArray.h"

#include <algorithm>
#include <cstring>

using namespace QzCore;

namespace {

// Shared by every empty word array; its count of 1 never drops to zero.
SimpleArrayBlock sEmptyBlock = {1, 0, 0, 8};

bool isShared(const SimpleArrayBlock* b)
{
    return b->mRefCount > 1 || b == &sEmptyBlock;
}

void retain(SimpleArrayBlock* b)
{
    QzAtomicInc(&b->mRefCount);
}

void releaseBlock(SimpleArrayBlock* b)
{
    if (QzAtomicDec(&b->mRefCount) <= 0 && b != &sEmptyBlock)
        Heap::operator delete(b);
}

std::size_t blockBytes(int capacity)
{
    return sizeof(SimpleArrayBlock) + sizeof(intptr_t) * std::size_t(capacity);
}

SimpleArrayBlock* sharedEmpty()
{
    retain(&sEmptyBlock);
    return &sEmptyBlock;
}

int roundUp(int n, int increment)
{
    return (n + increment - 1) / increment * increment;
}

void copyWords(intptr_t* to, const intptr_t* from, int n)
{
    if (n > 0)
        std::memcpy(to, from, sizeof(intptr_t) * std::size_t(n));
}

}  // namespace

SimpleArray::SimpleArray() : mBlock(sharedEmpty()) {}

SimpleArray::SimpleArray(const SimpleArray& other) : mBlock(sharedEmpty())
{
    *this = other;
}

SimpleArray& SimpleArray::operator=(const SimpleArray& other)
{
    if (other.mBlock == mBlock)
        return *this;
    if (other.mBlock->noShare()) {
        SimpleArrayBlock* old = mBlock;
        mBlock = sharedEmpty();
        replaceBlock(other.mBlock->capacity(), 0);
        mBlock->mIncrement = other.mBlock->mIncrement;
        mBlock->mCount = other.mBlock->mCount;
        copyWords(mBlock->words(), other.mBlock->words(), other.mBlock->mCount);
        releaseBlock(old);
        return *this;
    }
    retain(other.mBlock);
    releaseBlock(mBlock);
    mBlock = other.mBlock;
    return *this;
}

SimpleArray::~SimpleArray()
{
    releaseBlock(mBlock);
}

// Puts the array into a new private block of the given capacity that keeps the first `keep`
// words, the increment and the no-share flag of the old one.
void SimpleArray::replaceBlock(int capacity, int keep)
{
    SimpleArrayBlock* old = mBlock;
    auto* b = static_cast<SimpleArrayBlock*>(Heap::operator new(blockBytes(capacity)));
    b->mRefCount = 1;
    b->mCount = keep;
    b->mCapacityWord = uint32_t(capacity) | (old->mCapacityWord & SimpleArrayBlock::kNoShare);
    b->mIncrement = old->mIncrement;
    copyWords(b->words(), old->words(), keep);
    std::fill(b->words() + keep, b->words() + capacity, 0);
    mBlock = b;
    releaseBlock(old);
}

// Moves the array to a private block of exactly `capacity` words; words past the count are zero.
void SimpleArray::resizeTo(int capacity)
{
    if (isShared(mBlock)) {
        replaceBlock(capacity, std::min(mBlock->mCount, capacity));
        return;
    }
    int old = mBlock->capacity();
    auto* b = static_cast<SimpleArrayBlock*>(Heap::reAlloc(mBlock, blockBytes(capacity)));
    if (capacity > old)
        std::fill(b->words() + old, b->words() + capacity, 0);
    b->mCapacityWord = uint32_t(capacity) | (b->mCapacityWord & SimpleArrayBlock::kNoShare);
    b->mCount = std::min(b->mCount, capacity);
    mBlock = b;
}

void SimpleArray::setSize(int n)
{
    if (n < 1) {
        releaseBlock(mBlock);
        mBlock = sharedEmpty();
        return;
    }
    int count = mBlock->mCount;
    if (n == count)
        return;
    int needed = roundUp(n, mBlock->mIncrement);
    if (needed != mBlock->capacity())
        resizeTo(needed);
    else
        unique();
    intptr_t* w = mBlock->words();
    if (n > count)
        std::fill(w + count, w + n, 0);
    else
        std::fill(w + n, w + std::min(count, mBlock->capacity()), 0);  // spare slots stay zero
    mBlock->mCount = n;
}

void SimpleArray::insertGap(int index, int n)
{
    if (n <= 0)
        return;
    int count = mBlock->mCount;
    index = std::clamp(index, 0, count);
    if (count + n > mBlock->capacity())
        resizeTo(roundUp(count + n, mBlock->mIncrement));
    else
        unique();
    intptr_t* w = mBlock->words();
    std::memmove(w + index + n, w + index, sizeof(intptr_t) * std::size_t(count - index));
    std::fill(w + index, w + index + n, 0);
    mBlock->mCount = count + n;
}

void SimpleArray::insert(intptr_t word, int index)
{
    index = std::clamp(index, 0, count());
    insertGap(index, 1);
    mBlock->words()[index] = word;
}

void SimpleArray::append(intptr_t word)
{
    insert(word, count());
}

void SimpleArray::removeGap(int index, int n)
{
    int count = mBlock->mCount;
    index = std::clamp(index, 0, count);
    n = std::min(n, count - index);
    if (n <= 0)
        return;
    unique();
    intptr_t* w = mBlock->words();
    std::memmove(w + index, w + index + n, sizeof(intptr_t) * std::size_t(count - index - n));
    std::fill(w + count - n, w + count, 0);
    mBlock->mCount = count - n;
}

intptr_t SimpleArray::removeAt(int index)
{
    if (count() == 0)
        return 0;
    index = std::clamp(index, 0, count() - 1);
    intptr_t word = (*this)[index];
    removeGap(index, 1);
    return word;
}

intptr_t SimpleArray::remove(intptr_t word)
{
    int i = indexOf(word);
    if (i < 0)
        return -1;
    removeGap(i, 1);
    return word;
}

int SimpleArray::indexOf(intptr_t word) const
{
    const intptr_t* w = mBlock->words();
    for (int i = 0, n = mBlock->mCount; i < n; ++i) {
        if (w[i] == word)
            return i;
    }
    return -1;
}

void SimpleArray::clear()
{
    if (mBlock == &sEmptyBlock)
        return;
    unique();
    std::fill(mBlock->words(), mBlock->words() + mBlock->capacity(), 0);
    mBlock->mCount = 0;
}

void SimpleArray::setIncrement(int increment)
{
    unique();
    mBlock->mIncrement = std::max(increment, 1);
}

void SimpleArray::unique()
{
    if (isShared(mBlock))
        replaceBlock(mBlock->capacity(), mBlock->mCount);
}

SimpleArrayBlock* SimpleArray::makeUnique()
{
    if (!mBlock->noShare()) {
        unique();
        mBlock->mCapacityWord |= SimpleArrayBlock::kNoShare;
    }
    return mBlock;
}

SimpleArray SimpleArray::copy(int start, int n) const
{
    int count = mBlock->mCount;
    start = std::clamp(start, 0, count);
    if (n < 0 || n > count - start)
        n = count - start;
    SimpleArray result;
    if (n > 0) {
        result.setSize(n);
        copyWords(result.mBlock->words(), mBlock->words() + start, n);
    }
    return result;
}

SimpleArray& SimpleArray::operator+=(const SimpleArray& other)
{
    SimpleArray source(other);  // other may be this array
    int n = source.count();
    if (n == 0)
        return *this;
    int at = count();
    insertGap(at, n);
    copyWords(mBlock->words() + at, source.words(), n);
    return *this;
}

void SimpleArray::merge(const SimpleArray& other, bool zeros)
{
    SimpleArray source(other);
    for (int i = 0, n = source.count(); i < n; ++i) {
        intptr_t w = source[i];
        if ((w != 0 || zeros) && indexOf(w) < 0)
            append(w);
    }
}

void SimpleArray::forEach(void (*fn)(int, intptr_t*, intptr_t), intptr_t data) const
{
    if (mBlock->mCount == 0)
        return;
    const_cast<SimpleArray*>(this)->unique();
    for (int i = 0; i < mBlock->mCount; ++i) {
        intptr_t* w = mBlock->words() + i;
        if (*w)
            fn(i, w, data);
    }
}

bool SimpleArray::operator==(const SimpleArray& other) const
{
    if (mBlock == other.mBlock)
        return true;
    return count() == other.count() &&
           std::equal(words(), words() + count(), other.words());
}
