#pragma once
// The worker that runs one ThreadOperation and publishes its progress for the user interface to
// poll. The thread machinery around it (run, abort, message queue) joins it with the engine.
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "installer/foundation/ContainerMessage.h"
#include "installer/foundation/LogAppender.h"

class Logger;
class ThreadOperation;
class UIThreadOperationManager;
class UserInterfaceMessagePrompt;

class ThreadPayloadOperationState {
public:
    static const int32_t kSuccessStatusCode;
    static const int32_t kUnknownStatusCode;

    ThreadPayloadOperationState();
    void Reset();

    uint32_t percentComplete;
    ContainerMessage statusMessage;
    std::list<std::string> errorMessages;
};

class ThreadPayloadOperation : public LogAppender {
public:
    // Adopts the operation; throws std::runtime_error "Thread operation is empty" for none.
    ThreadPayloadOperation(boost::shared_ptr<ThreadOperation> operation, UIThreadOperationManager& manager,
                           std::vector<UserInterfaceMessagePrompt>& prompts, std::string logName);
    ~ThreadPayloadOperation() override;
    ThreadPayloadOperation(const ThreadPayloadOperation&) = delete;
    ThreadPayloadOperation& operator=(const ThreadPayloadOperation&) = delete;

    // The worker's body: runs the operation once and publishes the outcome.
    virtual void ThreadProc();
    using LogAppender::AppendToLog;
    void AppendToLog(LogLevel level, std::string const& text) override;
    virtual bool SetPercentCompleteAndStatusMessage(unsigned long percent, ContainerMessage const& message);

    bool GetStatus(ThreadPayloadOperationState& state) const;
    bool SetStatus(ThreadPayloadOperationState const& state);
    // -1 never run, 0 running, 1 succeeded, 2 failed or threw.
    int32_t GetResult() const { return mResult; }

private:
    boost::shared_ptr<ThreadOperation> mOperation;
    UIThreadOperationManager& mManager;
    std::vector<UserInterfaceMessagePrompt>& mPrompts;
    ThreadPayloadOperationState mWorking;
    Logger* mLogger = nullptr;

    mutable std::mutex mStatusLock;
    ThreadPayloadOperationState mPublished;
    int32_t mResult = -1;
};
