#include "scriptcore/Array.h"

#include <algorithm>
#include <vector>

#include "scriptcore/HashTable.h"
#include "scriptcore/LocalContext.h"
#include "scriptcore/Lock.h"
#include "scriptcore/Variant.h"
#include "scriptcore/WordArray.h"
#include "scriptcore/live/LiveObject.h"

namespace QzCore {

namespace {

constexpr uint32_t kMaxIndex = 4294967295u;
constexpr uint32_t kTooManyForText = 1000;

ArrayData* gEmptyArrayData;

using Vector = TSimpleArray<Variant>;
using Table = SparseArray;

Vector* vectorOf(ArrayData* d)
{
    return static_cast<Vector*>(d->mStorage);
}

Table* tableOf(ArrayData* d)
{
    return static_cast<Table*>(d->mStorage);
}

Variant* tableFind(const Table* t, uint32_t key)
{
    return reinterpret_cast<Variant*>(t->find(int32_t(key)));
}

Vector* newVector(int slots)
{
    auto* v = new (Heap::operator new(sizeof(Vector))) Vector;
    v->setSize(slots);
    return v;
}

void freeVector(Vector* v)
{
    v->~Vector();
    Heap::operator delete(v);
}

Table* newTable()
{
    return new (Heap::operator new(sizeof(Table))) Table;
}

void freeTable(Table* t)
{
    t->~Table();
    Heap::operator delete(t);
}

// The keys of a table in ascending unsigned order.
std::vector<uint32_t> sortedKeys(const Table* t)
{
    SimpleArray keys;
    t->getKeys(keys);
    std::vector<uint32_t> out;
    out.reserve(std::size_t(keys.count()));
    for (int i = 0; i < keys.count(); ++i)
        out.push_back(uint32_t(int32_t(keys[i])));
    std::sort(out.begin(), out.end());
    return out;
}

void destroyBlock(const Variant* block, uint32_t n)
{
    auto* values = const_cast<Variant*>(block);
    for (uint32_t i = n; i > 0; --i)
        values[i - 1].~Variant();
    Heap::operator delete[](values);
}

void clearData(ArrayData* d)
{
    switch (d->mKind) {
    case ArrayData::kPointerVector:
        if (Vector* v = vectorOf(d)) {
            for (int i = 0; i < v->count(); ++i)
                delete v->get(i);
            freeVector(v);
        }
        break;
    case ArrayData::kSparseTable:
        if (Table* t = tableOf(d)) {
            t->forEach(
                [](int32_t, intptr_t* slot, intptr_t) {
                    delete reinterpret_cast<Variant*>(*slot);
                    *slot = 0;
                    return true;
                },
                0);
            freeTable(t);
        }
        break;
    case ArrayData::kStaticBlock:
        if (d->mStorage && d->mOwnsBlock)
            destroyBlock(static_cast<const Variant*>(d->mStorage), d->mLength);
        break;
    }
    d->mStorage = nullptr;
    d->mLength = 0;
    d->mKind = ArrayData::kStaticBlock;
}

void dropReference(ArrayData* d)
{
    if (QzAtomicDec(&d->mRefCount) <= 0 && d != gEmptyArrayData) {
        clearData(d);
        delete d;
    }
}

// A vector's set elements under their own index in a new table.
Table* tableFromVector(Vector* v, uint32_t from, uint32_t shift)
{
    Table* t = newTable();
    for (int i = 0; i < v->count(); ++i) {
        if (Variant* e = v->get(i)) {
            uint32_t key = uint32_t(i);
            if (key >= from)
                key += shift;
            t->set(int32_t(key), reinterpret_cast<intptr_t>(e));
        }
    }
    return t;
}

}  // namespace

Array::Array() : mData(gEmptyArrayData)
{
    QzAtomicInc(&mData->mRefCount);
}

Array::Array(const Variant* block, int n) : Array(block, n, false) {}

Array::Array(const Variant* block, int n, bool owns) : mData(new ArrayData)
{
    if (n > 0) {
        mData->mStorage = const_cast<Variant*>(block);
        mData->mLength = uint32_t(n);
        mData->mOwnsBlock = owns ? 1 : 0;
    } else if (owns && block) {
        destroyBlock(block, 0);
    }
}

Array::Array(const Array& other) : Heap(other), mData(other.mData)
{
    QzAtomicInc(&mData->mRefCount);
    if (mData->mCopyOnShare)
        unique();
}

Array& Array::operator=(const Array& other)
{
    if (this == &other || mData == other.mData)
        return *this;
    ArrayData* old = mData;
    mData = other.mData;
    QzAtomicInc(&mData->mRefCount);
    dropReference(old);
    if (mData->mCopyOnShare)
        unique();
    return *this;
}

Array::~Array()
{
    dropReference(mData);
}

void Array::replaceData(ArrayData* data)
{
    ArrayData* old = mData;
    mData = data;
    dropReference(old);
}

void Array::setStaticData(const Variant* block, int n, bool owns)
{
    if (mData->mRefCount > 1 || mData == gEmptyArrayData)
        replaceData(new ArrayData);
    else
        clearData(mData);
    if (n > 0) {
        mData->mStorage = const_cast<Variant*>(block);
        mData->mLength = uint32_t(n);
        mData->mOwnsBlock = owns ? 1 : 0;
    }
}

void Array::setStaticData(const Variant* block, int n)
{
    setStaticData(block, n, false);
}

const Variant& Array::operator[](unsigned int index) const
{
    if (index < mData->mLength && mData->mStorage) {
        const Variant* e = nullptr;
        switch (mData->mKind) {
        case ArrayData::kStaticBlock: return static_cast<const Variant*>(mData->mStorage)[index];
        case ArrayData::kPointerVector:
            e = index < uint32_t(vectorOf(mData)->count()) ? vectorOf(mData)->get(int(index)) : nullptr;
            break;
        case ArrayData::kSparseTable: e = tableFind(tableOf(mData), index); break;
        }
        if (e)
            return *e;
    }
    Variant& scratch = Context::get()->mScratchVariant;
    scratch.doErase();
    return scratch;
}

bool Array::isDefined(unsigned int index) const
{
    if (index >= mData->mLength || !mData->mStorage)
        return false;
    switch (mData->mKind) {
    case ArrayData::kStaticBlock: return true;
    case ArrayData::kPointerVector:
        return index < uint32_t(vectorOf(mData)->count()) && vectorOf(mData)->get(int(index));
    case ArrayData::kSparseTable: return tableFind(tableOf(mData), index) != nullptr;
    }
    return false;
}

// Turns a static block into a vector of copies, keeping the length.
void Array::toVector()
{
    if (mData->mKind != ArrayData::kStaticBlock || !mData->mStorage)
        return;
    const auto* block = static_cast<const Variant*>(mData->mStorage);
    const uint32_t n = mData->mLength;
    Vector* v = newVector(int(n));
    try {
        intptr_t* slots = v->writableWords();
        for (uint32_t i = 0; i < n; ++i)
            slots[i] = reinterpret_cast<intptr_t>(new Variant(block[i]));
    } catch (...) {
        for (int i = 0; i < v->count(); ++i)
            delete v->get(i);
        freeVector(v);
        throw;
    }
    if (mData->mOwnsBlock)
        destroyBlock(block, n);
    mData->mOwnsBlock = 0;
    mData->mStorage = v;
    mData->mKind = ArrayData::kPointerVector;
}

Variant& Array::operator[](unsigned int index)
{
    makePrivate();
    if (mData == gEmptyArrayData)
        replaceData(new ArrayData);
    if (!mData->mStorage) {
        if (index >= kVectorLimit) {
            mData->mStorage = newTable();
            mData->mKind = ArrayData::kSparseTable;
        } else {
            mData->mStorage = newVector(int(index) + 1);
            mData->mKind = ArrayData::kPointerVector;
        }
    }
    if (mData->mKind == ArrayData::kStaticBlock)
        toVector();
    if (mData->mKind == ArrayData::kPointerVector && index >= kVectorLimit) {
        Vector* v = vectorOf(mData);
        mData->mStorage = tableFromVector(v, kMaxIndex, 0);
        mData->mKind = ArrayData::kSparseTable;
        freeVector(v);
    }
    Variant* element;
    if (mData->mKind == ArrayData::kPointerVector) {
        Vector* v = vectorOf(mData);
        if (int(index) >= v->count())
            v->setSize(int(index) + 1);
        element = v->get(int(index));
        if (!element) {
            element = new Variant;
            v->writableWords()[index] = reinterpret_cast<intptr_t>(element);
        }
    } else {
        Table* t = tableOf(mData);
        element = tableFind(t, index);
        if (!element) {
            element = new Variant;
            t->set(int32_t(index), reinterpret_cast<intptr_t>(element));
        }
    }
    if (index >= mData->mLength && index != kMaxIndex)
        mData->mLength = index + 1;
    return *element;
}

Array& Array::operator+=(const Variant& value)
{
    // A copy first: value may be an element of this array.
    Variant copy(value);
    (*this)[mData->mLength] = copy;
    return *this;
}

Array& Array::operator+=(LiveObject& object)
{
    (*this)[mData->mLength].setLiveObject(object, 0);
    return *this;
}

Array& Array::operator+=(LiveObject* object)
{
    (*this)[mData->mLength].setLiveObject(object, 0);
    return *this;
}

Array& Array::operator+=(int value)
{
    (*this)[mData->mLength] = Variant(value);
    return *this;
}

void Array::deleteAt(unsigned int index)
{
    if (!mData->mStorage)
        return;
    makePrivate();
    toVector();
    if (index >= mData->mLength)
        return;
    if (mData->mKind == ArrayData::kPointerVector) {
        Vector* v = vectorOf(mData);
        if (int(index) < v->count()) {
            delete v->get(int(index));
            v->writableWords()[index] = 0;
        }
    } else {
        delete reinterpret_cast<Variant*>(tableOf(mData)->remove(int32_t(index)));
    }
}

void Array::removeAt(unsigned int index, unsigned int n)
{
    if (!mData->mStorage || n == 0)
        return;
    makePrivate();
    toVector();
    const uint32_t end = index + n < index ? kMaxIndex : index + n;
    if (mData->mKind == ArrayData::kPointerVector) {
        Vector* v = vectorOf(mData);
        const uint32_t count = uint32_t(v->count());
        if (index >= count)
            return;
        const uint32_t last = std::min(end, count);
        for (uint32_t i = index; i < last; ++i)
            delete v->get(int(i));
        v->removeGap(int(index), int(last - index));
        mData->mLength = uint32_t(v->count());
        return;
    }
    Table* t = tableOf(mData);
    bool moved = false;
    uint32_t highestKept = 0;
    bool kept = false;
    for (uint32_t key : sortedKeys(t)) {
        if (key >= index && key < end) {
            delete reinterpret_cast<Variant*>(t->remove(int32_t(key)));
        } else if (key >= end) {
            const intptr_t e = t->remove(int32_t(key));
            t->set(int32_t(key - n), e);
            mData->mLength = key - n + 1;
            moved = true;
        } else {
            highestKept = key;
            kept = true;
        }
    }
    if (!moved) {
        // Nothing moved down: the removed positions below the length go, as for a vector.
        const uint32_t length = mData->mLength;
        uint32_t removed = index < length ? std::min(end, length) - index : 0;
        uint32_t newLength = length - removed;
        if (kept && newLength <= highestKept)
            newLength = highestKept + 1;
        mData->mLength = newLength;
    }
}

void Array::insertAt(unsigned int index, unsigned int n)
{
    if (!mData->mStorage || n == 0)
        return;
    makePrivate();
    toVector();
    const uint32_t end = index + n < index ? kMaxIndex : index + n;
    if (mData->mKind == ArrayData::kPointerVector) {
        Vector* v = vectorOf(mData);
        if (end > kVectorLimit) {
            mData->mStorage = tableFromVector(v, index, n);
            mData->mKind = ArrayData::kSparseTable;
            freeVector(v);
        } else {
            v->insertGap(std::min(int(index), v->count()), int(n));
        }
    } else {
        Table* t = tableOf(mData);
        std::vector<uint32_t> keys = sortedKeys(t);
        for (auto it = keys.rbegin(); it != keys.rend() && *it >= index; ++it) {
            const intptr_t e = t->remove(int32_t(*it));
            if (kMaxIndex - *it < n)
                delete reinterpret_cast<Variant*>(e);
            else
                t->set(int32_t(*it + n), e);
        }
    }
    mData->mLength = kMaxIndex - mData->mLength < n ? kMaxIndex : mData->mLength + n;
}

void Array::setLength(unsigned int n)
{
    if (n == mData->mLength)
        return;
    if (n == 0) {
        replaceData(gEmptyArrayData);
        QzAtomicInc(&mData->mRefCount);
        return;
    }
    makePrivate();
    if (mData == gEmptyArrayData)
        replaceData(new ArrayData);
    if (n > mData->mLength) {
        if (mData->mKind == ArrayData::kStaticBlock && mData->mStorage)
            toVector();
        (*this)[n - 1] = Variant();
        mData->mLength = n;
        return;
    }
    switch (mData->mKind) {
    case ArrayData::kPointerVector: {
        Vector* v = vectorOf(mData);
        for (int i = int(n); i < v->count(); ++i)
            delete v->get(i);
        if (v->count() > int(n))
            v->setSize(int(n));
        break;
    }
    case ArrayData::kSparseTable: {
        Table* t = tableOf(mData);
        for (uint32_t key : sortedKeys(t))
            if (key >= n)
                delete reinterpret_cast<Variant*>(t->remove(int32_t(key)));
        break;
    }
    case ArrayData::kStaticBlock: break;
    }
    mData->mLength = n;
}

void Array::unique()
{
    auto* copy = new ArrayData;
    Array fresh;
    fresh.replaceData(copy);
    ArrayData* d = mData;
    {
        switch (d->mKind) {
        case ArrayData::kSparseTable: {
            Table* t = newTable();
            copy->mStorage = t;
            copy->mKind = ArrayData::kSparseTable;
            SimpleArray keys;
            tableOf(d)->getKeys(keys);
            for (int i = 0; i < keys.count(); ++i) {
                const auto key = int32_t(keys[i]);
                t->set(key, reinterpret_cast<intptr_t>(new Variant(*tableFind(tableOf(d), uint32_t(key)))));
            }
            break;
        }
        case ArrayData::kPointerVector: {
            Vector* src = vectorOf(d);
            Vector* v = newVector(src->count());
            copy->mStorage = v;
            copy->mKind = ArrayData::kPointerVector;
            for (int i = 0; i < src->count(); ++i)
                if (Variant* e = src->get(i))
                    v->writableWords()[i] = reinterpret_cast<intptr_t>(new Variant(*e));
            break;
        }
        case ArrayData::kStaticBlock:
            if (d->mStorage) {
                const auto* block = static_cast<const Variant*>(d->mStorage);
                for (uint32_t i = 0; i < d->mLength; ++i)
                    fresh[i] = block[i];
            }
            break;
        }
    }
    copy->mLength = d->mLength;
    // fresh now owns the private data: swap it in.
    ArrayData* old = mData;
    mData = fresh.mData;
    fresh.mData = old;
}

ArrayData* Array::makeUnique()
{
    if (mData->mRefCount > 1 || mData == gEmptyArrayData)
        unique();
    mData->mCopyOnShare = 1;
    return mData;
}

bool Array::operator==(const Array& other) const
{
    if (mData == other.mData)
        return true;
    if (mData->mLength != other.mData->mLength || mData->mKind != other.mData->mKind)
        return false;
    for (uint32_t i = 0; i < mData->mLength; ++i) {
        const bool a = isDefined(i), b = other.isDefined(i);
        if (a != b)
            return false;
        if (a && !((*this)[i] == other[i]))
            return false;
    }
    return true;
}

void Array::toString(String& out) const
{
    out.clear();
    try {
        if (mData->mLength > kTooManyForText) {
            out = "[too many elements]";
            return;
        }
        String text;
        for (uint32_t i = 0; i < mData->mLength; ++i) {
            if (i > 0)
                out += ",";
            if (!isDefined(i))
                continue;
            const Variant& e = (*this)[i];
            if (e.getArray() == this) {
                out += "[this]";
                continue;
            }
            if (e.isUndefined())
                continue;
            e.toString(text);
            out += text;
        }
    } catch (...) {
        out.clear();
    }
}

bool Array::parse(const String& text, int flags)
{
    makePrivate();
    String rest = text;
    // Leading and trailing white space and control characters are not part of any value.
    int a = 0, b = rest.length();
    while (a < b && rest[a] <= u' ')
        ++a;
    while (b > a && rest[b - 1] <= u' ')
        --b;
    rest = rest.substr(a, b - a);
    if (rest.isEmpty())
        return false;
    bool any = false;
    while (!rest.isEmpty()) {
        Variant value;
        if (QzLiveObjectParseValue(rest, value, flags) != 0)
            return false;
        *this += value;
        any = true;
        int skip = 0;
        while (skip < rest.length() && rest[skip] <= u' ')
            ++skip;
        if (skip)
            rest.erase(0, skip);
    }
    return any;
}

}  // namespace QzCore

void QzArraySetup(bool start)
{
    using namespace QzCore;
    if (start) {
        if (!gEmptyArrayData)
            gEmptyArrayData = new ArrayData;
        return;
    }
    delete gEmptyArrayData;
    gEmptyArrayData = nullptr;
}
