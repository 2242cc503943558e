#include "scriptcore/HashTable.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "scriptcore/Unicode.h"

using namespace QzCore;

namespace {

constexpr int kSparseFirstBuckets = 32;
constexpr int kHashFirstBuckets = 16;
constexpr int kGrowLoad = 50;
constexpr int kShrinkLoad = 30;

int load(int count, int buckets)
{
    return int(int64_t(count) * 100 / buckets);
}

template <typename Node>
Node* head(const SimpleArray& buckets, int i)
{
    return reinterpret_cast<Node*>(buckets[i]);
}

template <typename Node>
Node** headLink(SimpleArray& buckets, int i)
{
    return reinterpret_cast<Node**>(buckets.writableWords() + i);
}

// Links a node in front of the chain whose head is *slot.
void pushFront(intptr_t* slot, SparseArray::Node* p)
{
    p->mNext = reinterpret_cast<SparseArray::Node*>(*slot);
    *slot = reinterpret_cast<intptr_t>(p);
}

// String-keyed chains also link back, so that a node found through the index is unlinked
// without walking its chain.
void pushFront(intptr_t* slot, HashTable::Node* p)
{
    auto* first = reinterpret_cast<HashTable::Node*>(*slot);
    p->mNext = first;
    p->mPrev = nullptr;
    if (first)
        first->mPrev = p;
    *slot = reinterpret_cast<intptr_t>(p);
}

// Moves every node, bucket by bucket and in chain order, to the head of its new chain.
template <typename Node, typename BucketOf>
void moveNodes(SimpleArray& buckets, int n, BucketOf bucketOf)
{
    SimpleArray fresh;
    fresh.setSize(n);
    intptr_t* heads = fresh.writableWords();
    for (int i = 0; i < buckets.count(); ++i) {
        for (Node* p = head<Node>(buckets, i); p;) {
            Node* next = p->mNext;
            pushFront(heads + bucketOf(p), p);
            p = next;
        }
    }
    buckets = fresh;
}

// Calls fn(node) for every node, bucket by bucket and along each chain, until fn returns true.
template <typename Node, typename Fn>
const Node* firstNode(const SimpleArray& buckets, Fn fn)
{
    for (int i = 0; i < buckets.count(); ++i) {
        for (const Node* p = head<Node>(buckets, i); p; p = p->mNext) {
            if (fn(p))
                return p;
        }
    }
    return nullptr;
}

template <typename Node, typename Fn>
void eachNode(const SimpleArray& buckets, Fn fn)
{
    firstNode<Node>(buckets, [&fn](const Node* p) {
        fn(p);
        return false;
    });
}

// Unlinks (through unlink) every node for which drop(node) is true; true when any was.
template <typename Node, typename Drop, typename Unlink>
bool removeNodes(SimpleArray& buckets, Drop drop, Unlink unlink)
{
    bool removed = false;
    for (int i = 0; i < buckets.count(); ++i) {
        for (Node** link = headLink<Node>(buckets, i); *link;) {
            if (drop(*link)) {
                unlink(link);
                removed = true;
            } else {
                link = &(*link)->mNext;
            }
        }
    }
    return removed;
}

template <typename Node>
void freeNodes(SimpleArray& buckets)
{
    for (int i = 0; i < buckets.count(); ++i) {
        for (Node* p = head<Node>(buckets, i); p;) {
            Node* next = p->mNext;
            delete p;
            p = next;
        }
    }
    buckets.setSize(0);
}

// Same number of buckets and, bucket by bucket, the same chains.
template <typename Node, typename Same>
bool sameChains(const SimpleArray& a, const SimpleArray& b, Same same)
{
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i) {
        const Node* x = head<Node>(a, i);
        const Node* y = head<Node>(b, i);
        for (; x && y; x = x->mNext, y = y->mNext) {
            if (x->mValue != y->mValue || !same(x, y))
                return false;
        }
        if (x || y)
            return false;
    }
    return true;
}

void appendDistinct(SimpleArray& data, intptr_t value)
{
    if (value != 0 && data.indexOf(value) < 0)
        data.append(value);
}

char16_t upper(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    return UnicodeUtils::towupper(c);
}

// A hash of every unit upper-cased, four units at a time; units below 0x80 are upper-cased in
// place within the word.
uint32_t fullHash(const String& key)
{
    constexpr uint64_t kLanes = 0x0001000100010001ull;
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    const char16_t* u = key.units();
    const int n = key.length();
    uint64_t h = 0xcbf29ce484222325ull ^ uint64_t(n);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t v;
        std::memcpy(&v, u + i, sizeof v);
        if (v & (kLanes * 0xFF80)) {
            v = uint64_t(upper(u[i])) | uint64_t(upper(u[i + 1])) << 16 | uint64_t(upper(u[i + 2])) << 32 |
                uint64_t(upper(u[i + 3])) << 48;
        } else {
            // Bit 7 of a lane is set for 'a' and above, and for '{' and above; no lane carries.
            uint64_t fromA = v + kLanes * (0x80 - 'a');
            uint64_t pastZ = v + kLanes * (0x80 - 'z' - 1);
            v -= (fromA & ~pastZ & (kLanes * 0x80)) >> 2;
        }
        h = (h ^ v) * kMul;
        h ^= h >> 32;
    }
    for (; i < n; ++i) {
        h = (h ^ upper(u[i])) * kMul;
        h ^= h >> 32;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return uint32_t(h);
}

bool sameKey(const String& a, const String& b, bool ignoreCase)
{
    if (a.length() != b.length())
        return false;
    if (ignoreCase)
        return a.ucmp(b) == 0;
    return std::memcmp(a.units(), b.units(), 2 * std::size_t(a.length())) == 0;
}

}  // namespace

// ---- SparseArray ----

SparseArray::SparseArray(const SparseArray& other)
{
    *this += other;
}

SparseArray& SparseArray::operator=(const SparseArray& other)
{
    if (this != &other) {
        erase();
        *this += other;
    }
    return *this;
}

SparseArray::~SparseArray()
{
    erase();
}

SparseArray::Node* const* SparseArray::chain(int32_t key) const
{
    int n = mBuckets.count();
    if (n == 0)
        return nullptr;
    return reinterpret_cast<Node* const*>(mBuckets.words() + (uint32_t(key) & 0x7fffffffu) % uint32_t(n));
}

void SparseArray::rehash(int buckets)
{
    moveNodes<Node>(mBuckets, buckets, [buckets](const Node* p) {
        return int((uint32_t(p->mKey) & 0x7fffffffu) % uint32_t(buckets));
    });
}

void SparseArray::set(int32_t key, intptr_t value)
{
    if (Node* const* c = chain(key)) {
        for (Node* p = *c; p; p = p->mNext) {
            if (p->mKey == key) {
                p->mValue = value;
                return;
            }
        }
    }
    int n = mBuckets.count();
    if (n == 0)
        rehash(kSparseFirstBuckets);
    else if (load(mCount, n) > kGrowLoad)
        rehash(2 * n);
    Node* node = new Node;
    node->mKey = key;
    node->mValue = value;
    pushFront(reinterpret_cast<intptr_t*>(const_cast<Node**>(chain(key))), node);
    ++mCount;
}

intptr_t SparseArray::find(int32_t key) const
{
    if (Node* const* c = chain(key)) {
        for (const Node* p = *c; p; p = p->mNext) {
            if (p->mKey == key)
                return p->mValue;
        }
    }
    return 0;
}

bool SparseArray::hasKey(int32_t key) const
{
    if (Node* const* c = chain(key)) {
        for (const Node* p = *c; p; p = p->mNext) {
            if (p->mKey == key)
                return true;
        }
    }
    return false;
}

int32_t SparseArray::findKey(intptr_t value) const
{
    const Node* p = firstNode<Node>(mBuckets, [value](const Node* n) { return n->mValue == value; });
    return p ? p->mKey : -1;
}

void SparseArray::unlinkAndFree(Node** link)
{
    Node* node = *link;
    *link = node->mNext;
    delete node;
    --mCount;
}

intptr_t SparseArray::remove(int32_t key)
{
    if (mBuckets.count() == 0)
        return 0;
    for (Node** link = const_cast<Node**>(chain(key)); *link; link = &(*link)->mNext) {
        if ((*link)->mKey == key) {
            intptr_t value = (*link)->mValue;
            unlinkAndFree(link);
            smartShrink();
            return value;
        }
    }
    return 0;
}

void SparseArray::removeData(intptr_t value)
{
    if (removeNodes<Node>(mBuckets, [value](const Node* p) { return p->mValue == value; },
                          [this](Node** link) { unlinkAndFree(link); }))
        smartShrink();
}

void SparseArray::getKeys(SimpleArray& keys) const
{
    keys.setSize(0);
    eachNode<Node>(mBuckets, [&keys](const Node* p) { keys.append(p->mKey); });
}

void SparseArray::getData(SimpleArray& data) const
{
    data.setSize(0);
    eachNode<Node>(mBuckets, [&data](const Node* p) { appendDistinct(data, p->mValue); });
}

void SparseArray::erase()
{
    freeNodes<Node>(mBuckets);
    mCount = 0;
}

SparseArray& SparseArray::operator+=(const SparseArray& other)
{
    if (&other != this)  // else every entry is already there
        eachNode<Node>(other.mBuckets, [this](const Node* p) { set(p->mKey, p->mValue); });
    return *this;
}

bool SparseArray::operator==(const SparseArray& other) const
{
    return sameChains<Node>(mBuckets, other.mBuckets, [](const Node* a, const Node* b) { return a->mKey == b->mKey; });
}

void SparseArray::forEach(bool (*fn)(int32_t, intptr_t*, intptr_t), intptr_t data)
{
    if (mCount == 0)
        return;
    if (removeNodes<Node>(mBuckets, [fn, data](Node* p) { return !fn(p->mKey, &p->mValue, data); },
                          [this](Node** link) { unlinkAndFree(link); }))
        smartShrink();
}

void SparseArray::smartShrink()
{
    int n = mBuckets.count();
    if (n > kSparseFirstBuckets && load(mCount, n) < kShrinkLoad)
        rehash(n / 2);
}

// ---- HashTable ----

// Open addressing over the nodes by full hash, with linear probing; each slot keeps its node's
// hash so that probing touches no node that cannot match.
struct HashTable::Index {
    static constexpr int kThreshold = 64;

    struct Slot {
        Node* node;
        uint32_t hash;
    };
    // From calloc: large arrays arrive as fresh zero pages without a fill.
    Slot* slots = nullptr;
    std::size_t size = 0;
    int used = 0;
    // Whether two nodes ever shared a full hash; until then a first match is the only one.
    bool sharedHash = false;

    Index() = default;
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;
    ~Index() { std::free(slots); }

    std::size_t mask() const { return size - 1; }

    void add(Node* node)
    {
        if (10 * (std::size_t(used) + 1) > 7 * size)  // at most 70 percent full
            grow();
        place({node, node->mFullHash});
        ++used;
    }

    void place(Slot slot)
    {
        std::size_t m = mask();
        std::size_t i = slot.hash & m;
        while (slots[i].node) {
            sharedHash |= slots[i].hash == slot.hash;
            i = (i + 1) & m;
        }
        slots[i] = slot;
    }

    // Re-places the slots from their kept hashes, without touching the nodes.
    void grow()
    {
        std::size_t oldSize = size;
        Slot* old = slots;
        size = oldSize ? 2 * oldSize : 128;
        slots = static_cast<Slot*>(std::calloc(size, sizeof(Slot)));
        if (!slots)
            throw std::bad_alloc();
        for (std::size_t k = 0; k < oldSize; ++k) {
            if (old[k].node)
                place(old[k]);
        }
        std::free(old);
    }

    void drop(Node* node)
    {
        std::size_t i = node->mFullHash & mask();
        while (slots[i].node != node)
            i = (i + 1) & mask();
        slots[i] = {nullptr, 0};
        --used;
        // Shift later members of the probe run back so that look-ups still reach them.
        for (std::size_t j = (i + 1) & mask(); slots[j].node; j = (j + 1) & mask()) {
            std::size_t k = slots[j].hash & mask();
            bool between = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!between) {
                slots[i] = slots[j];
                slots[j] = {nullptr, 0};
                i = j;
            }
        }
    }

    // The one node whose key matches, or null; `ambiguous` when several do and only the chain
    // order can tell which comes first.
    Node* lookup(const String& key, uint32_t full, bool ignoreCase, bool& ambiguous) const
    {
        Node* found = nullptr;
        ambiguous = false;
        for (std::size_t i = full & mask(); slots[i].node; i = (i + 1) & mask()) {
            if (slots[i].hash != full)
                continue;
            Node* p = slots[i].node;
            if (sameKey(p->mKey, key, ignoreCase)) {
                if (!sharedHash)
                    return p;
                if (found) {
                    ambiguous = true;
                    return nullptr;
                }
                found = p;
            }
        }
        return found;
    }
};

uint32_t HashTable::hash(const String& key)
{
    uint32_t h = 0;
    const char16_t* u = key.units();
    for (int i = 0, n = key.length() < 5 ? key.length() : 5; i < n; ++i)
        h = 2 * h + upper(u[i]);
    return h;
}

HashTable::HashTable(const HashTable& other)
{
    *this += other;
}

HashTable& HashTable::operator=(const HashTable& other)
{
    if (this != &other) {
        erase();
        *this += other;
    }
    return *this;
}

HashTable::~HashTable()
{
    erase();
}

// The link that points at the first node of the key's chain matching under the rule, or null.
HashTable::Node** HashTable::link(const String& key, uint32_t h, uint32_t full, bool ignoreCase) const
{
    int n = mBuckets.count();
    if (n == 0)
        return nullptr;
    auto* l = reinterpret_cast<Node**>(const_cast<intptr_t*>(mBuckets.words()) + h % uint32_t(n));
    for (; *l; l = &(*l)->mNext) {
        Node* p = *l;
        if (p->mHash == h && p->mFullHash == full && sameKey(p->mKey, key, ignoreCase))
            return l;
    }
    return nullptr;
}

void HashTable::rehash(int buckets)
{
    moveNodes<Node>(mBuckets, buckets, [buckets](const Node* p) { return int(p->mHash % uint32_t(buckets)); });
}

const HashTable::Node* HashTable::findItem(const String& key, bool ignoreCase) const
{
    return lookup(key, fullHash(key), ignoreCase);
}

HashTable::Node* HashTable::lookup(const String& key, uint32_t full, bool ignoreCase) const
{
    if (mIndex) {
        bool ambiguous;
        Node* p = mIndex->lookup(key, full, ignoreCase, ambiguous);
        if (!ambiguous)
            return p;
    }
    Node** l = link(key, hash(key), full, ignoreCase);
    return l ? *l : nullptr;
}

const String* HashTable::set(const String& key, intptr_t value, bool ignoreCase)
{
    uint32_t full = fullHash(key);
    if (Node* p = lookup(key, full, ignoreCase)) {
        p->mValue = value;
        if (ignoreCase)
            p->mKey = key;
        return &p->mKey;
    }
    smartGrow();
    Node* node = new Node;
    node->mKey = key;
    node->mHash = hash(key);
    node->mFullHash = full;
    node->mValue = value;
    pushFront(mBuckets.writableWords() + node->mHash % uint32_t(mBuckets.count()), node);
    ++mCount;
    if (mIndex) {
        mIndex->add(node);
    } else if (mCount >= Index::kThreshold) {
        mIndex = new Index;
        for (int i = 0; i < mBuckets.count(); ++i) {
            for (Node* p = head<Node>(mBuckets, i); p; p = p->mNext)
                mIndex->add(p);
        }
    }
    return &node->mKey;
}

intptr_t HashTable::find(const String& key, bool ignoreCase) const
{
    const Node* p = findItem(key, ignoreCase);
    return p ? p->mValue : 0;
}

bool HashTable::hasKey(const String& key, bool ignoreCase) const
{
    return findItem(key, ignoreCase) != nullptr;
}

const String* HashTable::findKey(intptr_t value) const
{
    const Node* p = firstNode<Node>(mBuckets, [value](const Node* n) { return n->mValue == value; });
    return p ? &p->mKey : nullptr;
}

void HashTable::unlinkAndFree(Node** l)
{
    Node* node = *l;
    *l = node->mNext;
    if (node->mNext)
        node->mNext->mPrev = node->mPrev;
    if (mIndex)
        mIndex->drop(node);
    delete node;
    --mCount;
}

intptr_t HashTable::remove(const String& key, bool ignoreCase)
{
    Node* node = lookup(key, fullHash(key), ignoreCase);
    if (!node)
        return 0;
    intptr_t value = node->mValue;
    unlinkAndFree(node->mPrev ? &node->mPrev->mNext : headLink<Node>(mBuckets, int(node->mHash % uint32_t(mBuckets.count()))));
    smartShrink();
    return value;
}

void HashTable::removeData(intptr_t value)
{
    if (removeNodes<Node>(mBuckets, [value](const Node* p) { return p->mValue == value; },
                          [this](Node** l) { unlinkAndFree(l); }))
        smartShrink();
}

void HashTable::getKeys(TSimpleArray<const String>& keys) const
{
    keys.setSize(0);
    eachNode<Node>(mBuckets, [&keys](const Node* p) { keys.append(&p->mKey); });
}

void HashTable::getData(SimpleArray& data) const
{
    data.setSize(0);
    eachNode<Node>(mBuckets, [&data](const Node* p) { appendDistinct(data, p->mValue); });
}

void HashTable::erase()
{
    freeNodes<Node>(mBuckets);
    mCount = 0;
    delete mIndex;
    mIndex = nullptr;
}

HashTable& HashTable::operator+=(const HashTable& other)
{
    if (&other != this)
        eachNode<Node>(other.mBuckets, [this](const Node* p) { set(p->mKey, p->mValue, false); });
    return *this;
}

bool HashTable::operator==(const HashTable& other) const
{
    return sameChains<Node>(mBuckets, other.mBuckets, [](const Node* a, const Node* b) { return a->mKey == b->mKey; });
}

void HashTable::forEach(bool (*fn)(const String&, intptr_t*, intptr_t), intptr_t data)
{
    if (mCount == 0)
        return;
    if (removeNodes<Node>(mBuckets, [fn, data](Node* p) { return !fn(p->mKey, &p->mValue, data); },
                          [this](Node** l) { unlinkAndFree(l); }))
        smartShrink();
}

void HashTable::smartGrow()
{
    int n = mBuckets.count();
    if (n == 0)
        rehash(kHashFirstBuckets);
    else if (load(mCount, n) > kGrowLoad)
        rehash(2 * n);
}

void HashTable::smartShrink()
{
    int n = mBuckets.count();
    if (n == 0)
        return;
    if (n == kHashFirstBuckets) {
        if (mCount == 0)
            erase();  // at the smallest size an empty table gives its buckets back
    } else if (load(mCount, n) < kShrinkLoad) {
        rehash(n / 2);
    }
}
