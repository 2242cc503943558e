#pragma once
// Threads whose body waits for an explicit start, broadcast events, and the clocks.
#include <cstdint>

#include "scriptcore/Heap.h"

namespace QzCore {

class Thread : public Root {
public:
    // Creates the system thread, which waits until start(); on failure getError() is 32.
    Thread();
    // Reclaims the system thread: one whose body has not been called yet (never started, or
    // started but not yet under way) ends without running it and is joined; one that has
    // finished is joined; one still running is detached and from then on touches only state
    // it shares with nobody. A body that uses its subclass's members must have ended before
    // the subclass is destroyed.
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Lets the body run; does nothing after a failed creation or a first start.
    void start();
    virtual void run() = 0;

    // 0, 32 when the system thread could not be created, -28 or -29 when the body threw.
    int32_t getError() const;
    // True from construction until the body returns.
    bool isRunning() const;

    // The system thread's entry; the argument is the thread's shared state.
    static void* go(void* state);
    // The calling thread's system id, or 0 for the thread that started the library.
    static uintptr_t getCurrentID();
    static void sleep(unsigned int milliseconds);

    struct State;

private:
    State* mState;
};

// A broadcast wake-up without memory: a signal that comes before a wait is lost.
class Event : public Heap {
public:
    Event();
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    // Waits for one signal; may also end without one.
    void wait();
    // Wakes every thread waiting at this moment.
    void signal();

    struct Record;

private:
    Record* mRecord;
};

class Time {
public:
    // 50 ms units since the machine started.
    static uint32_t getTicks();
    // Microseconds since the machine started.
    static uint64_t getHiResTimer();
    // Whole milliseconds since 1970-01-01 00:00 UTC.
    static double getUTCTime();
    // UTC minus local standard time in milliseconds (positive west of Greenwich), as at start-up.
    static double getTimeZoneOffset();
    // Whether daylight saving time is in effect at t, local standard time in seconds since
    // 1970-01-01 (UTC seconds minus getTimeZoneOffset() / 1000); cached per minute of t.
    static bool isDST(double t);
    // The same for the present moment.
    static bool isDST();
};

}  // namespace QzCore

void QzThreadSetup(bool start);
void QzTimeSetup(bool start);
