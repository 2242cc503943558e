#pragma once
// The installer's owning handle over one payload-database session. Close commits; a handle that
// goes out of scope still open rolls back first, so an error path never commits half a change.
#include "installer/foundation/karn/karn.h"

class KARNSessionPtr {
public:
    KARNSessionPtr() = default;
    ~KARNSessionPtr();
    KARNSessionPtr(const KARNSessionPtr&) = delete;
    KARNSessionPtr& operator=(const KARNSessionPtr&) = delete;

    bool Open();
    bool Commit();
    bool Rollback();
    void Close();

    bool IsOpen() const { return mOpen; }
    karnStatus Status() const { return mStatus; }
    // The session the package-management queries work on; null while closed.
    karniSession*& Session() { return mSession; }

private:
    karniSession* mSession = nullptr;
    bool mOpen = false;
    karnStatus mStatus = karnStatusOK;
};
