#pragma once
// The small-block heap every library object is allocated from, and the object bases.
#include <cstddef>
#include <cstdint>
#include <new>

namespace QzCore {

class Heap {
public:
    Heap() = default;
    Heap(const Heap&) {}
    Heap& operator=(const Heap&) { return *this; }

    // Throw std::bad_alloc when memory cannot be had or the library is not started.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const char* file, int line);
    static void* operator new[](std::size_t size);
    static void* operator new[](std::size_t size, const char* file, int line);
    // Null, and any pointer while the library is not started, are ignored.
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const char* file, int line) noexcept;
    static void operator delete[](void* p) noexcept;
    static void operator delete[](void* p, const char* file, int line) noexcept;
    // The class-level forms above hide the global placement form; keep it usable.
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    // Resizes a block, keeping its contents; a null p gives null.
    static void* reAlloc(void* p, std::size_t size);
    // Returns every block of the calling thread's cache to its allocator.
    static void flushCache();
    static int getCacheSize();
    static void setCacheSize(int bytes);
    // Blocks handed out and not returned, and their total size with headers.
    static void getMemoryStatistics(int& count, int& bytes);

    // Bytes in front of every block, and the granularity of block sizes.
    static constexpr std::size_t kHeaderSize = 2 * sizeof(void*);
    static constexpr std::size_t kGranule = 16;
    static constexpr int kSizeClasses = 20;
    // The block size a request of n bytes takes, header included.
    static constexpr std::size_t blockSize(std::size_t n) { return (n + kHeaderSize + kGranule - 1) & ~(kGranule - 1); }
};

class Root : public Heap {
public:
    virtual ~Root();
};

class Refcountable : public Root {
public:
    Refcountable() = default;
    Refcountable(const Refcountable&) : Root() {}
    Refcountable& operator=(const Refcountable&) { return *this; }
    ~Refcountable() override;
    // Drops one reference (QzAtomicDec) and deletes the object at zero or below; returns the new count.
    virtual int32_t release() const;

    // Adding a reference is QzAtomicInc(&mRefCount), done by the holder.
    mutable int32_t mRefCount = 1;
};

class Allocator : public Root {
public:
    ~Allocator() override;
    virtual void* allocMem(std::size_t size) = 0;
    virtual void* allocMem(std::size_t size, const char* file, int line);
    virtual void freeMem(void* p) = 0;
    virtual void* reallocMem(void* p, std::size_t size) = 0;
    // An allocator that keeps memory aside returns it here.
    virtual void flush();

    // Selects the allocator for new blocks (null: the default one); false when the table is full.
    static bool set(Allocator* allocator);
    static Allocator* get();
};

}  // namespace QzCore

void QzAllocatorSetup(bool start);
