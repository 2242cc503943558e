#include "scriptcore/Thread.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cxxabi.h>
#include <new>

#include "platform/sys/Clock.h"
#include "platform/sys/Mutex.h"
#include "platform/sys/SysThread.h"
#include "scriptcore/CoreInternal.h"
#include "scriptcore/LocalContext.h"

namespace QzCore {

namespace {

constexpr int32_t kErrorCannotExecute = 32;
constexpr int32_t kErrorOutOfMemory = -28;
constexpr int32_t kErrorUncaughtException = -29;

velmor::sys::MutexAttributes gLockAttributes;
velmor::sys::ThreadHandle gMainThread;
bool gMainThreadKnown;
double gTimeZoneOffset;

}  // namespace

const velmor::sys::MutexAttributes* lockMutexAttributes()
{
    return &gLockAttributes;
}

// Shared by the object and its system thread; the last of the two to let go frees it. It is
// not taken from the library's heap, whose cache a second thread may not touch before
// multi-threaded mode.
struct Thread::State {
    Thread* owner = nullptr;
    velmor::sys::Mutex gate;
    velmor::sys::Condition opened;
    bool open = false;
    bool cancelled = false;
    bool entered = false;  // the body has been called
    bool created = false;
    velmor::sys::ThreadHandle handle{};
    std::atomic<int32_t> error{0};
    std::atomic<bool> running{true};
    std::atomic<int> holders{1};
};

namespace {

void letGo(Thread::State* state)
{
    if (state->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        state->opened.destroy();
        state->gate.destroy();
        delete state;
    }
}

void openGate(Thread::State* state)
{
    state->gate.lock();
    if (!state->open) {
        state->open = true;
        state->opened.broadcast();
    }
    state->gate.unlock();
}

}  // namespace

Thread::Thread() : mState(new State)
{
    mState->owner = this;
    bool ready = mState->gate.init(nullptr);
    if (ready && !mState->opened.init()) {
        mState->gate.destroy();
        ready = false;
    }
    if (ready) {
        mState->holders.store(2);
        mState->created = velmor::sys::createThread(mState->handle, &Thread::go, mState);
        if (!mState->created) {
            mState->holders.store(1);
            mState->opened.destroy();
            mState->gate.destroy();
        }
    }
    if (!mState->created) {
        mState->running.store(false);
        mState->error.store(kErrorCannotExecute);
        mState->open = true;
    }
}

Thread::~Thread()
{
    State* state = mState;
    if (!state->created) {
        delete state;
        return;
    }
    state->gate.lock();
    // A body not yet called never will be, even after start: the object it would run on is
    // going away. The thread then leaves at once and is joined.
    const bool entered = state->entered;
    if (!entered) {
        state->open = true;
        state->cancelled = true;
        state->opened.broadcast();
    }
    state->gate.unlock();
    if (!entered || !state->running.load(std::memory_order_acquire))
        velmor::sys::joinThread(state->handle);
    else
        velmor::sys::detachThread(state->handle);
    letGo(state);
}

void Thread::start()
{
    if (mState->error.load() != 0 || !mState->created)
        return;
    openGate(mState);
}

int32_t Thread::getError() const
{
    return mState->error.load(std::memory_order_acquire);
}

bool Thread::isRunning() const
{
    return mState->running.load(std::memory_order_acquire);
}

void* Thread::go(void* argument)
{
    auto* state = static_cast<State*>(argument);
    state->gate.lock();
    while (!state->open)
        state->opened.wait(state->gate);
    const bool cancelled = state->cancelled;
    state->entered = !cancelled;
    Thread* owner = state->owner;
    state->gate.unlock();
    if (!cancelled) {
        try {
            owner->run();
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (const std::bad_alloc&) {
            state->error.store(kErrorOutOfMemory, std::memory_order_release);
        } catch (...) {
            state->error.store(kErrorUncaughtException, std::memory_order_release);
        }
    }
    state->running.store(false, std::memory_order_release);
    letGo(state);
    return nullptr;
}

uintptr_t Thread::getCurrentID()
{
    velmor::sys::ThreadHandle self = velmor::sys::currentThread();
    if (gMainThreadKnown && velmor::sys::sameThread(self, gMainThread))
        return 0;
    return velmor::sys::threadId(self);
}

void Thread::sleep(unsigned int milliseconds)
{
    velmor::sys::sleepMilliseconds(milliseconds);
}

struct Event::Record : Heap {
    velmor::sys::Condition condition;
    velmor::sys::Mutex mutex;
    int status = 0;
};

Event::Event() : mRecord(new Record())
{
    const bool conditionReady = mRecord->condition.init();
    const bool mutexReady = mRecord->mutex.init(nullptr);
    if (conditionReady && mutexReady)
        return;
    if (conditionReady)
        mRecord->condition.destroy();
    if (mutexReady)
        mRecord->mutex.destroy();
    mRecord->status = 1;
}

Event::~Event()
{
    if (mRecord->status == 0) {
        mRecord->condition.destroy();
        mRecord->mutex.destroy();
    }
    delete mRecord;
}

void Event::wait()
{
    if (mRecord->status != 0)
        return;
    mRecord->mutex.lock();
    mRecord->condition.wait(mRecord->mutex);
    mRecord->mutex.unlock();
}

void Event::signal()
{
    if (mRecord->status == 0)
        mRecord->condition.broadcast();
}

uint32_t Time::getTicks()
{
    return uint32_t(velmor::sys::tickCount() / 3);
}

uint64_t Time::getHiResTimer()
{
    return velmor::sys::monotonicMicroseconds();
}

double Time::getUTCTime()
{
    int64_t seconds;
    int32_t nanoseconds;
    velmor::sys::utcNow(seconds, nanoseconds);
    return double(seconds * 1000 + nanoseconds / 1000000);
}

double Time::getTimeZoneOffset()
{
    return gTimeZoneOffset;
}

bool Time::isDST(double t)
{
    if (std::isnan(t))
        return false;
    const double minute = std::floor(t / 60.0);
    const int32_t key = minute >= double(INT_MAX) ? INT_MAX : minute <= double(INT_MIN) ? INT_MIN + 1 : int32_t(minute);
    LocalContext* context = Context::get();
    if (key == context->mDSTKey)
        return context->mDSTFlag != 0;
    const double utcSeconds = std::floor(t) + gTimeZoneOffset / 1000.0;
    const double limit = 67767976233316800.0;  // beyond this, localtime has no year to give
    const int64_t utc = utcSeconds > limit ? int64_t(limit) : utcSeconds < -limit ? int64_t(-limit) : int64_t(utcSeconds);
    context->mDSTKey = key;
    context->mDSTFlag = velmor::sys::localZoneAt(utc).daylightSaving ? 1 : 0;
    return context->mDSTFlag != 0;
}

bool Time::isDST()
{
    return isDST(std::floor((getUTCTime() - gTimeZoneOffset) / 1000.0));
}

}  // namespace QzCore

void QzThreadSetup(bool start)
{
    using namespace QzCore;
    if (start) {
        gMainThread = velmor::sys::currentThread();
        gMainThreadKnown = true;
        gLockAttributes.init(true);
    } else {
        gLockAttributes.destroy();
    }
}

void QzTimeSetup(bool start)
{
    using namespace QzCore;
    if (!start)
        return;
    velmor::sys::refreshTimeZone();
    int64_t seconds;
    int32_t nanoseconds;
    velmor::sys::utcNow(seconds, nanoseconds);
    const velmor::sys::LocalZone zone = velmor::sys::localZoneAt(seconds);
    const int32_t standardEast = zone.offsetEast - (zone.daylightSaving ? 3600 : 0);
    gTimeZoneOffset = -double(standardEast) * 1000.0;
}
