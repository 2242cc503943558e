#include "installer/engine/ThreadPayloadOperation.h"

#include <stdexcept>

#include "installer/foundation/Logger.h"
#include "installer/foundation/ThreadOperation.h"

const int32_t ThreadPayloadOperationState::kSuccessStatusCode = 0;
const int32_t ThreadPayloadOperationState::kUnknownStatusCode = -1;

ThreadPayloadOperationState::ThreadPayloadOperationState()
    : percentComplete(0), statusMessage(kSuccessStatusCode, {}) {}

void ThreadPayloadOperationState::Reset() {
    percentComplete = 0;
    statusMessage = ContainerMessage(kUnknownStatusCode, {});
    errorMessages.clear();
}

ThreadPayloadOperation::ThreadPayloadOperation(boost::shared_ptr<ThreadOperation> operation,
                                               UIThreadOperationManager& manager,
                                               std::vector<UserInterfaceMessagePrompt>& prompts, std::string logName)
    : mOperation(std::move(operation)), mManager(manager), mPrompts(prompts) {
    if (!mOperation) throw std::runtime_error("Thread operation is empty");
    mOperation->SetOwningThread(this);
    if (!logName.empty()) mLogger = LogFactory::Instance().GetLogger(logName);
}

ThreadPayloadOperation::~ThreadPayloadOperation() {
    if (mOperation && mOperation->GetOwningThread() == this) mOperation->SetOwningThread(nullptr);
}

void ThreadPayloadOperation::ThreadProc() {
    mResult = 0;
    mWorking.Reset();
    try {
        SetStatus(mWorking);
        if (!mOperation->IsCalled()) {
            mOperation->SetCalled(true);
            mOperation->SetResult((*mOperation)(mManager, mPrompts));
        }
        mResult = mOperation->GetResult() != 0 ? 2 : 1;
    } catch (...) {
        mResult = 2;
    }
    mWorking.percentComplete = 100;
    SetStatus(mWorking);
}

void ThreadPayloadOperation::AppendToLog(LogLevel level, std::string const& text) {
    if (mLogger != nullptr) mLogger->AppendToLog(level, text);
    if (level == ERROR) mWorking.errorMessages.push_back(text);
}

bool ThreadPayloadOperation::SetPercentCompleteAndStatusMessage(unsigned long percent,
                                                                ContainerMessage const& message) {
    ThreadPayloadOperationState copy = mWorking;
    copy.percentComplete = static_cast<uint32_t>(percent > 100 ? 100 : percent);
    copy.statusMessage = message;
    if (!SetStatus(copy)) return false;
    mWorking = copy;
    return true;
}

bool ThreadPayloadOperation::GetStatus(ThreadPayloadOperationState& state) const {
    std::lock_guard<std::mutex> lock(mStatusLock);
    state = mPublished;
    return true;
}

bool ThreadPayloadOperation::SetStatus(ThreadPayloadOperationState const& state) {
    std::lock_guard<std::mutex> lock(mStatusLock);
    mPublished = state;
    return true;
}
