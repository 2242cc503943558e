#include "scriptcore/Heap.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "scriptcore/CoreInternal.h"
#include "scriptcore/InitTerm.h"
#include "scriptcore/LocalContext.h"
#include "scriptcore/Lock.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QZ_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define QZ_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define QZ_POISON(p, n) ((void)(p), (void)(n))
#define QZ_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace QzCore {

namespace {

// Two pointer-sized words: the size with the allocator slot in its low 4 bits, and a word the
// heap leaves alone except while the block is cached, when it links to the next cached block.
struct BlockHeader {
    uintptr_t sizeAndSlot;
    void* next;
};
static_assert(sizeof(BlockHeader) == Heap::kHeaderSize);

constexpr int kAllocatorSlots = 11;
constexpr uintptr_t kSlotMask = 15;

Allocator* gQzAllocators[kAllocatorSlots];
int gQzAllocatorIndex;

// Plain counters in effect: exact only while one thread allocates, but free of data races.
std::atomic<intptr_t> gQzTotalCount;
std::atomic<intptr_t> totalSize;

void addStatistics(intptr_t count, intptr_t bytes)
{
    gQzTotalCount.store(gQzTotalCount.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
    totalSize.store(totalSize.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
}

class DefaultAllocator : public Allocator {
public:
    explicit DefaultAllocator(const char* name) : mName(name) {}
    void* allocMem(std::size_t size) override { return std::malloc(size); }
    void* allocMem(std::size_t size, const char*, int) override { return std::malloc(size); }
    void freeMem(void* p) override
    {
        if (p)
            std::free(p);
    }
    void* reallocMem(void* p, std::size_t size) override { return std::realloc(p, size); }

    // Not from the heap it serves.
    static void* operator new(std::size_t size)
    {
        if (void* p = std::malloc(size))
            return p;
        throw std::bad_alloc();
    }
    static void operator delete(void* p) noexcept { std::free(p); }

private:
    const char* mName;
};

// Larger requests would overflow the block size.
constexpr std::size_t kLargestRequest = SIZE_MAX - 2 * Heap::kGranule - Heap::kHeaderSize;

constexpr int classOf(std::size_t blockSize) { return int((blockSize - 1) / Heap::kGranule); }

BlockHeader* headerOf(void* p)
{
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(p) - Heap::kHeaderSize);
}

void* allocate(std::size_t size, const char* file, int line)
{
    if (gInitTermCount <= 0 || size > kLargestRequest)
        throw std::bad_alloc();
    const std::size_t blockSize = Heap::blockSize(size);
    const int sizeClass = classOf(blockSize);
    BlockHeader* block = nullptr;
    if (sizeClass < Heap::kSizeClasses) {
        if (LocalContext* context = heapContext()) {
            LocalContext::SizeClass& list = context->mSizeClasses[sizeClass];
            if (list.first && (!file || context->mCacheBudget != 0)) {
                block = static_cast<BlockHeader*>(list.first);
                QZ_UNPOISON(block, blockSize);
                list.first = block->next;
                block->next = nullptr;
                --list.count;
            }
        }
    }
    if (!block) {
        const int slot = gQzAllocatorIndex;
        Allocator* allocator = gQzAllocators[slot];
        if (!allocator)
            throw std::bad_alloc();
        void* raw = file ? allocator->allocMem(blockSize, file, line) : allocator->allocMem(blockSize);
        if (!raw) {
            allocator->flush();
            raw = file ? allocator->allocMem(blockSize, file, line) : allocator->allocMem(blockSize);
            if (!raw)
                throw std::bad_alloc();
        }
        block = static_cast<BlockHeader*>(raw);
        block->sizeAndSlot = blockSize | uintptr_t(slot);
        block->next = nullptr;
    }
    addStatistics(1, intptr_t(blockSize));
    return reinterpret_cast<char*>(block) + Heap::kHeaderSize;
}

void freeBlockToAllocator(BlockHeader* block)
{
    if (Allocator* allocator = gQzAllocators[block->sizeAndSlot & kSlotMask])
        allocator->freeMem(block);
}

void release(void* p) noexcept
{
    if (!p || gInitTermCount <= 0)
        return;
    BlockHeader* block = headerOf(p);
    const std::size_t blockSize = block->sizeAndSlot & ~kSlotMask;
    addStatistics(-1, -intptr_t(blockSize));
    const int sizeClass = classOf(blockSize);
    if (sizeClass < Heap::kSizeClasses) {
        LocalContext* context = heapContext();
        if (context && context->mCacheBudget != 0) {
            LocalContext::SizeClass& list = context->mSizeClasses[sizeClass];
            if (list.count < list.maxCount) {
                block->next = list.first;
                list.first = block;
                ++list.count;
                QZ_POISON(reinterpret_cast<char*>(block) + Heap::kHeaderSize, blockSize - Heap::kHeaderSize);
                return;
            }
        }
    }
    freeBlockToAllocator(block);
}

}  // namespace

void flushContextCache(LocalContext& context)
{
    for (LocalContext::SizeClass& list : context.mSizeClasses) {
        void* next = list.first;
        while (next) {
            auto* block = static_cast<BlockHeader*>(next);
            QZ_UNPOISON(block, block->sizeAndSlot & ~kSlotMask);
            next = block->next;
            freeBlockToAllocator(block);
        }
        list.first = nullptr;
        list.count = 0;
    }
}

void* Heap::operator new(std::size_t size)
{
    return allocate(size, nullptr, 0);
}

void* Heap::operator new(std::size_t size, const char* file, int line)
{
    return allocate(size, file ? file : "", line);
}

void* Heap::operator new[](std::size_t size)
{
    return allocate(size, nullptr, 0);
}

void* Heap::operator new[](std::size_t size, const char* file, int line)
{
    return allocate(size, file ? file : "", line);
}

void Heap::operator delete(void* p) noexcept
{
    release(p);
}

void Heap::operator delete(void* p, const char*, int) noexcept
{
    release(p);
}

void Heap::operator delete[](void* p) noexcept
{
    release(p);
}

void Heap::operator delete[](void* p, const char*, int) noexcept
{
    release(p);
}

void* Heap::reAlloc(void* p, std::size_t size)
{
    if (gInitTermCount <= 0 || size > kLargestRequest)
        throw std::bad_alloc();
    if (!p)
        return nullptr;
    BlockHeader* block = headerOf(p);
    const std::size_t oldSize = block->sizeAndSlot & ~kSlotMask;
    const uintptr_t slot = block->sizeAndSlot & kSlotMask;
    const std::size_t newSize = blockSize(size);
    if (newSize == oldSize)
        return p;
    Allocator* allocator = gQzAllocators[slot];
    if (!allocator)
        throw std::bad_alloc();
    void* raw = allocator->reallocMem(block, newSize);
    if (!raw) {
        allocator->flush();
        raw = allocator->reallocMem(block, newSize);
        if (!raw)
            throw std::bad_alloc();
    }
    block = static_cast<BlockHeader*>(raw);
    block->sizeAndSlot = newSize | slot;
    addStatistics(0, intptr_t(newSize) - intptr_t(oldSize));
    return reinterpret_cast<char*>(block) + kHeaderSize;
}

void Heap::flushCache()
{
    if (LocalContext* context = heapContext())
        flushContextCache(*context);
}

int Heap::getCacheSize()
{
    return Context::get()->mCacheBudget;
}

void Heap::setCacheSize(int bytes)
{
    LocalContext* context = Context::get();
    flushContextCache(*context);
    context->setupCache(bytes < 0 ? 0 : bytes);
}

void Heap::getMemoryStatistics(int& count, int& bytes)
{
    const intptr_t c = gQzTotalCount.load(std::memory_order_relaxed);
    const intptr_t b = totalSize.load(std::memory_order_relaxed);
    count = c > INT_MAX ? INT_MAX : int(c);
    bytes = b > INT_MAX ? INT_MAX : int(b);
}

Root::~Root() = default;

Refcountable::~Refcountable() = default;

int32_t Refcountable::release() const
{
    const int32_t count = QzAtomicDec(&mRefCount);
    if (count <= 0)
        delete this;
    return count;
}

Allocator::~Allocator() = default;

void* Allocator::allocMem(std::size_t size, const char*, int)
{
    return allocMem(size);
}

void Allocator::flush() {}

bool Allocator::set(Allocator* allocator)
{
    CoreCritical lock(0);
    if (!allocator) {
        gQzAllocatorIndex = 0;
        return true;
    }
    for (int slot = 1; slot < kAllocatorSlots; ++slot) {
        if (gQzAllocators[slot] == allocator || !gQzAllocators[slot]) {
            gQzAllocators[slot] = allocator;
            gQzAllocatorIndex = slot;
            return true;
        }
    }
    return false;
}

Allocator* Allocator::get()
{
    CoreCritical lock(0);
    return gQzAllocators[gQzAllocatorIndex];
}

}  // namespace QzCore

void QzAllocatorSetup(bool start)
{
    using namespace QzCore;
    if (start) {
        if (!gQzAllocators[0])
            gQzAllocators[0] = new DefaultAllocator("VelmorQzCore 3.7.45");
        gQzAllocatorIndex = 0;
        return;
    }
    for (int slot = 0; slot < kAllocatorSlots && gQzAllocators[slot]; ++slot)
        gQzAllocators[slot]->flush();
    delete static_cast<DefaultAllocator*>(gQzAllocators[0]);
    // The host's allocators are not ours to delete, but they may be gone before the next run.
    for (Allocator*& allocator : gQzAllocators)
        allocator = nullptr;
    gQzAllocatorIndex = 0;
}
