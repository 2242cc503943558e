#pragma once
// Chained hash tables of machine words: SparseArray keyed by integers, HashTable keyed by
// strings (optionally matched without regard to case), and their typed wrappers. The tables
// never own what the words point to; the typed wrappers' callbacks dispose of elements.

#include <cstdint>
#include <type_traits>

#include "scriptcore/Heap.h"
#include "scriptcore/String.h"
#include "scriptcore/WordArray.h"

namespace QzCore {

class SparseArray {
public:
    struct Node : public Heap {
        Node* mNext;
        int32_t mKey;
        intptr_t mValue;
    };

    SparseArray() = default;
    SparseArray(const SparseArray& other);
    SparseArray& operator=(const SparseArray& other);
    ~SparseArray();

    int count() const { return mCount; }
    int bucketCount() const { return mBuckets.count(); }

    void set(int32_t key, intptr_t value);
    intptr_t find(int32_t key) const;
    bool hasKey(int32_t key) const;
    // The first key in bucket order that holds the value, or -1.
    int32_t findKey(intptr_t value) const;
    intptr_t remove(int32_t key);
    void removeData(intptr_t value);
    void getKeys(SimpleArray& keys) const;
    // The distinct non-zero values, in bucket order.
    void getData(SimpleArray& data) const;
    void erase();
    SparseArray& operator+=(const SparseArray& other);
    bool operator==(const SparseArray& other) const;
    // Visits every entry; an entry for which fn returns false is removed.
    void forEach(bool (*fn)(int32_t, intptr_t*, intptr_t), intptr_t data);
    void smartShrink();
    void smartGrow() {}  // growth happens in set
    // Entries are reached through find and hasKey; there is no item look-up.
    const Node* findItem(int32_t) const { return nullptr; }

private:
    Node* const* chain(int32_t key) const;
    void rehash(int buckets);
    void unlinkAndFree(Node** link);

    int32_t mCount = 0;
    SimpleArray mBuckets;
};

class HashTable {
public:
    struct Node : public Heap {
        String mKey;
        Node* mNext;
        Node* mPrev;  // null for the first node of a chain
        uint32_t mHash;      // of the first five units, case-insensitive: picks the bucket
        uint32_t mFullHash;  // of every unit upper-cased: finds the node in the index
        intptr_t mValue;
    };

    HashTable() = default;
    HashTable(const HashTable& other);
    HashTable& operator=(const HashTable& other);
    ~HashTable();

    int count() const { return mCount; }
    int bucketCount() const { return mBuckets.count(); }

    // The hash that picks a key's bucket.
    static uint32_t hash(const String& key);

    // Returns the address of the entry's stored key.
    const String* set(const String& key, intptr_t value, bool ignoreCase = false);
    intptr_t find(const String& key, bool ignoreCase = false) const;
    bool hasKey(const String& key, bool ignoreCase = false) const;
    const Node* findItem(const String& key, bool ignoreCase = false) const;
    // The address of the first key in bucket order that holds the value, or null.
    const String* findKey(intptr_t value) const;
    intptr_t remove(const String& key, bool ignoreCase = false);
    void removeData(intptr_t value);
    void getKeys(TSimpleArray<const String>& keys) const;
    void getData(SimpleArray& data) const;
    void erase();
    HashTable& operator+=(const HashTable& other);
    bool operator==(const HashTable& other) const;
    void forEach(bool (*fn)(const String&, intptr_t*, intptr_t), intptr_t data);
    void smartGrow();
    void smartShrink();

private:
    struct Index;

    Node** link(const String& key, uint32_t h, uint32_t full, bool ignoreCase) const;
    Node* lookup(const String& key, uint32_t full, bool ignoreCase) const;
    void rehash(int buckets);
    void unlinkAndFree(Node** link);

    int32_t mCount = 0;
    SimpleArray mBuckets;
    // Finds nodes by their full hash once a table is large, since the bucket hash reads only
    // five units; it never changes which bucket or order an entry has.
    Index* mIndex = nullptr;
};

namespace detail {

// Deletes a table element the way it was made: through its virtual destructor when it has one,
// otherwise by its destructor and the heap's release.
template <typename T>
void disposeElement(T* p)
{
    if constexpr (std::has_virtual_destructor_v<T>) {
        delete p;
    } else {
        p->~T();
        Heap::operator delete(p);
    }
}

}  // namespace detail

template <typename T>
class TSparseArray : public SparseArray {
public:
    T* find(int32_t key) const { return reinterpret_cast<T*>(SparseArray::find(key)); }
    void set(int32_t key, T* p) { SparseArray::set(key, reinterpret_cast<intptr_t>(p)); }
    T* remove(int32_t key) { return reinterpret_cast<T*>(SparseArray::remove(key)); }

    static bool destroy(int32_t, intptr_t* slot, intptr_t)
    {
        if (*slot)
            detail::disposeElement(reinterpret_cast<T*>(*slot));
        *slot = 0;
        return true;
    }
    // Disposes of every element and empties the table.
    void destroyAll()
    {
        forEach(destroy, 0);
        erase();
    }
};

// Typed access to a string-keyed table whose words point to T.
template <typename T>
class TypedHashTable : public HashTable {
public:
    T* find(const String& key, bool ignoreCase = false) const
    {
        return reinterpret_cast<T*>(HashTable::find(key, ignoreCase));
    }
    const String* set(const String& key, T* p, bool ignoreCase = false)
    {
        return HashTable::set(key, reinterpret_cast<intptr_t>(p), ignoreCase);
    }
    T* remove(const String& key, bool ignoreCase = false)
    {
        return reinterpret_cast<T*>(HashTable::remove(key, ignoreCase));
    }
};

// A string-keyed table that owns its elements.
template <typename T>
class THashTable : public TypedHashTable<T> {
public:
    static bool destroy(const String&, intptr_t* slot, intptr_t)
    {
        if (*slot)
            detail::disposeElement(reinterpret_cast<T*>(*slot));
        *slot = 0;
        return true;
    }
    void destroyAll()
    {
        this->forEach(destroy, 0);
        this->erase();
    }
};

// A string-keyed table holding one reference of each reference-counted element.
template <typename T>
class TIHashTable : public TypedHashTable<T> {
public:
    static bool release(const String&, intptr_t* slot, intptr_t)
    {
        if (*slot)
            reinterpret_cast<T*>(*slot)->release();
        *slot = 0;
        return true;
    }
    void releaseAll()
    {
        this->forEach(release, 0);
        this->erase();
    }
};

}  // namespace QzCore
