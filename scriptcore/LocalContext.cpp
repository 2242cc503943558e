#include "scriptcore/LocalContext.h"

#include <climits>
#include <cstring>

#include "platform/sys/ThreadStorage.h"
#include "scriptcore/CoreInternal.h"
#include "scriptcore/Lock.h"

namespace QzCore {

namespace {

constexpr int kDefaultCacheBudget = 102400;
// An oversized conversion buffer is dropped when a smaller request comes.
constexpr int32_t kConversionShrinkSize = 16384;

LocalContext* gSingleContext;
velmor::sys::StorageKey gContextKey;
bool gContextKeyValid;
bool gMultiThreaded;

// A faster mirror of the storage slot; the run number tells a mirror left from an earlier run.
uint32_t gRun;
struct Mirror {
    LocalContext* context;
    uint32_t run;
};
// Initial-exec: the mirror is read on every allocation and is small enough for the static TLS reserve.
__attribute__((tls_model("initial-exec"))) thread_local Mirror tMirror;

void store(LocalContext* context)
{
    velmor::sys::setStorageValue(gContextKey, context);
    tMirror = {context, gRun};
}

LocalContext* storedContext()
{
    if (!gContextKeyValid)
        return nullptr;
    if (tMirror.run == gRun && tMirror.context)
        return tMirror.context;
    auto* context = static_cast<LocalContext*>(velmor::sys::getStorageValue(gContextKey));
    tMirror = {context, gRun};
    return context;
}

// A context of a thread that ends in multi-threaded mode. While it is torn down it stays the
// thread's context, so that the blocks it frees find their way back without making a new one.
void destroyThreadContext(void* value)
{
    auto* context = static_cast<LocalContext*>(value);
    store(context);
    delete context;
    store(nullptr);
}

}  // namespace

LocalContext* heapContext()
{
    if (gSingleContext)
        return gSingleContext;
    if (!gContextKeyValid)
        return nullptr;
    return Context::get();
}

LocalContext* Context::get()
{
    if (gSingleContext)
        return gSingleContext;
    if (LocalContext* context = storedContext())
        return context;
    auto* context = new LocalContext;
    if (gMultiThreaded && gContextKeyValid)
        store(context);
    else
        gSingleContext = context;
    return context;
}

LocalContext::LocalContext()
{
    mLocks = Globals::get()->mLocks;
    setupCache(kDefaultCacheBudget);
}

LocalContext::~LocalContext()
{
    if (mConversionBuffer)
        Heap::operator delete(mConversionBuffer);
    mConversionBuffer = nullptr;
    mConversionSize = 0;
    flushContextCache(*this);
    mCacheBudget = 0;
    for (SizeClass& list : mSizeClasses)
        list.maxCount = 0;
    delete mEngineContext;
    mEngineContext = nullptr;
}

void LocalContext::setupCache(int budget)
{
    mCacheBudget = budget;
    for (int k = 0; k < Heap::kSizeClasses; ++k) {
        mSizeClasses[k].maxCount = (budget / Heap::kSizeClasses) / int(Heap::kGranule * (k + 1));
        mSizeClasses[k].count = 0;
        mSizeClasses[k].first = nullptr;
    }
}

char* LocalContext::mbcsAlloc(int bytes)
{
    if (bytes < 0)
        bytes = 0;
    if (bytes > INT_MAX - 4)
        throw std::bad_alloc();
    const int32_t needed = bytes + 4;
    if (needed < mConversionSize && mConversionSize > kConversionShrinkSize)
        mConversionSize = 0;
    if (needed > mConversionSize) {
        char* grown;
        try {
            grown = static_cast<char*>(Heap::operator new(std::size_t(needed)));
        } catch (...) {
            Heap::operator delete(mConversionBuffer);
            mConversionBuffer = nullptr;
            mConversionSize = 0;
            throw;
        }
        if (mConversionBuffer) {
            std::memcpy(grown, mConversionBuffer, std::size_t(mConversionSize));
            Heap::operator delete(mConversionBuffer);
        }
        mConversionBuffer = grown;
        mConversionSize = needed;
    }
    std::memset(mConversionBuffer + bytes, 0, 4);
    return mConversionBuffer;
}

}  // namespace QzCore

void QzTLSSetup(bool start)
{
    using namespace QzCore;
    if (start) {
        if (!gContextKeyValid)
            gContextKeyValid = velmor::sys::allocateStorageKey(gContextKey, destroyThreadContext);
        ++gRun;
        return;
    }
    // Only the calling thread's context is torn down; other threads' go when those threads end.
    LocalContext* context = gSingleContext ? gSingleContext : storedContext();
    if (context) {
        const bool single = context == gSingleContext;
        delete context->mHostObject;
        context->mHostObject = nullptr;
        delete context;
        if (single)
            gSingleContext = nullptr;
        else
            store(nullptr);
    }
    if (gContextKeyValid)
        velmor::sys::freeStorageKey(gContextKey);
    gContextKeyValid = false;
    gMultiThreaded = false;
}

void QzTLSSetMT()
{
    using namespace QzCore;
    if (!gSingleContext || !gContextKeyValid)
        return;
    store(gSingleContext);
    gSingleContext = nullptr;
    gMultiThreaded = true;
}
