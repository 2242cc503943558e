#include "installer/foundation/ThreadOperation.h"

#include "installer/engine/ThreadPayloadOperation.h"

ThreadOperation::ThreadOperation()
    : mOwningThread(nullptr), mCalled(false), mResult(1), mPercentComplete(0), mStatusMessage(0, {}) {}

void ThreadOperation::AppendToLog(LogLevel level, std::string const& text) {
    if (mOwningThread != nullptr) mOwningThread->AppendToLog(level, text);
}

void ThreadOperation::SetPercentComplete(unsigned long percent) {
    SetPercentCompleteAndStatusMessage(percent, mStatusMessage);
}

void ThreadOperation::SetStatusMessage(ContainerMessage const& message) {
    SetPercentCompleteAndStatusMessage(mPercentComplete, message);
}

void ThreadOperation::SetPercentCompleteAndStatusMessage(unsigned long percent, ContainerMessage const& message) {
    if (mOwningThread == nullptr) return;
    if (!mOwningThread->SetPercentCompleteAndStatusMessage(percent, message)) return;
    mPercentComplete = percent;
    mStatusMessage = message;
}
