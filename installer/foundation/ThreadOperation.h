#pragma once
// The unit of work the install worker runs: it logs and reports progress through its worker and
// declares what every install, repair and removal operation provides.
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "installer/foundation/ContainerMessage.h"
#include "installer/foundation/KARNQueryUtilities.h"
#include "installer/foundation/LogAppender.h"
#include "installer/foundation/karn/KARNSessionPtr.h"

class ThreadPayloadOperation;
class UIThreadOperationManager;
class UserInterfaceMessagePrompt;

class ThreadOperation : public LogAppender {
public:
    ThreadOperation();
    ~ThreadOperation() override = default;

    using LogAppender::AppendToLog;
    // Passed to the owning worker; dropped without one.
    void AppendToLog(LogLevel level, std::string const& text) override;
    // The work, on the worker thread; 0 for success.
    virtual int operator()(UIThreadOperationManager& manager, std::vector<UserInterfaceMessagePrompt>& prompts) = 0;
    virtual std::string GetOperationType() const = 0;
    virtual bool GetMessageIfNotCalled(boost::shared_ptr<UserInterfaceMessagePrompt>& prompt) = 0;
    virtual bool DoKARNPackageManagementOperations(KARNSessionPtr& session,
                                                   KARNQueryUtilities::PackageManagementOperationResult& result) = 0;

    ThreadPayloadOperation* GetOwningThread() const { return mOwningThread; }
    void SetOwningThread(ThreadPayloadOperation* thread) { mOwningThread = thread; }
    bool IsCalled() const { return mCalled; }
    void SetCalled(bool called) { mCalled = called; }
    int GetResult() const { return mResult; }
    void SetResult(int result) { mResult = result; }
    unsigned long GetPercentComplete() const { return mPercentComplete; }
    ContainerMessage const& GetStatusMessage() const { return mStatusMessage; }

    // Each asks the owning worker to publish and keeps the new values only when it did.
    void SetPercentComplete(unsigned long percent);
    void SetStatusMessage(ContainerMessage const& message);
    void SetPercentCompleteAndStatusMessage(unsigned long percent, ContainerMessage const& message);

private:
    ThreadPayloadOperation* mOwningThread;
    bool mCalled;
    int mResult;
    unsigned long mPercentComplete;
    ContainerMessage mStatusMessage;
};
