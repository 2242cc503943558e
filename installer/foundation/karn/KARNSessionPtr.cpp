#include "installer/foundation/karn/KARNSessionPtr.h"

KARNSessionPtr::~KARNSessionPtr() {
    if (!mOpen) return;
    karnSessionRollback(mSession);
    Close();
}

bool KARNSessionPtr::Open() {
    if (mOpen) return false;
    mStatus = karnOpenSession(&mSession);
    mOpen = mStatus == karnStatusOK;
    if (!mOpen) mSession = nullptr;
    return mOpen;
}

bool KARNSessionPtr::Commit() {
    if (!mOpen) return false;
    mStatus = karnSessionCommit(mSession);
    return mStatus == karnStatusOK;
}

bool KARNSessionPtr::Rollback() {
    if (!mOpen) return false;
    mStatus = karnSessionRollback(mSession);
    return mStatus == karnStatusOK;
}

void KARNSessionPtr::Close() {
    if (!mOpen) return;
    // The session is freed whatever the status, so the handle never keeps a dangling pointer.
    mStatus = karnCloseSession(mSession);
    mSession = nullptr;
    mOpen = false;
}
