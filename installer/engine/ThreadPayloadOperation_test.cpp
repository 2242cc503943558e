#include "installer/engine/ThreadPayloadOperation.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "installer/engine/UIThreadOperationManager.h"
#include "installer/foundation/ThreadOperation.h"
#include "installer/foundation/UserInterfaceMessagePrompt.h"

namespace {

// An operation whose work is a function of the test.
class ScriptedOperation : public ThreadOperation {
public:
    explicit ScriptedOperation(std::function<int(ScriptedOperation&)> work) : mWork(std::move(work)) {}
    int operator()(UIThreadOperationManager&, std::vector<UserInterfaceMessagePrompt>&) override {
        ++calls;
        return mWork(*this);
    }
    std::string GetOperationType() const override { return "scripted"; }
    bool GetMessageIfNotCalled(boost::shared_ptr<UserInterfaceMessagePrompt>&) override { return false; }
    bool DoKARNPackageManagementOperations(KARNSessionPtr&, KARNQueryUtilities::PackageManagementOperationResult&) override {
        return false;
    }
    int calls = 0;

private:
    std::function<int(ScriptedOperation&)> mWork;
};

class WorkerTest : public ::testing::Test {
protected:
    UIThreadOperationManager manager{nullptr};
    std::vector<UserInterfaceMessagePrompt> prompts;

    ThreadPayloadOperationState statusOf(ThreadPayloadOperation& worker) {
        ThreadPayloadOperationState state;
        EXPECT_TRUE(worker.GetStatus(state));
        return state;
    }
};

TEST_F(WorkerTest, RefusesAnEmptyOperation) {
    try {
        ThreadPayloadOperation worker(boost::shared_ptr<ThreadOperation>(), manager, prompts, "");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Thread operation is empty");
    }
}

TEST_F(WorkerTest, OperationWithoutWorkerDropsProgressAndLines) {
    ScriptedOperation operation([](ScriptedOperation&) { return 0; });
    EXPECT_EQ(operation.GetOwningThread(), nullptr);
    EXPECT_EQ(operation.GetResult(), 1);
    EXPECT_FALSE(operation.IsCalled());
    operation.SetPercentComplete(40);
    operation.SetStatusMessage(ContainerMessage(5, {}));
    operation.AppendToLog(LogAppender::ERROR, "dropped");
    EXPECT_EQ(operation.GetPercentComplete(), 0u);
    EXPECT_EQ(operation.GetStatusMessage().Code(), 0);
}

TEST_F(WorkerTest, RunsOnceAndPublishesProgressErrorsAndResult) {
    auto operation = boost::shared_ptr<ScriptedOperation>(new ScriptedOperation([](ScriptedOperation& self) {
        self.SetPercentComplete(30);
        self.AppendToLog(LogAppender::ERROR, "first error");
        self.AppendToLog(LogAppender::INFO, "not an error");
        self.SetStatusMessage(ContainerMessage(7, {{"name", "value"}}));
        self.AppendToLog(LogAppender::ERROR, "second error");
        self.SetPercentCompleteAndStatusMessage(250, ContainerMessage(8, {}));
        return 0;
    }));
    ThreadPayloadOperation worker(operation, manager, prompts, "");
    EXPECT_EQ(operation->GetOwningThread(), &worker);
    EXPECT_EQ(worker.GetResult(), -1);
    worker.ThreadProc();
    EXPECT_EQ(worker.GetResult(), 1);
    EXPECT_TRUE(operation->IsCalled());
    EXPECT_EQ(operation->GetPercentComplete(), 250u);  // the operation keeps what it asked for
    ThreadPayloadOperationState state = statusOf(worker);
    EXPECT_EQ(state.percentComplete, 100u);
    EXPECT_EQ(state.statusMessage.Code(), 8);
    EXPECT_EQ(state.errorMessages, (std::list<std::string>{"first error", "second error"}));

    worker.ThreadProc();  // already called: not run again, its stored result decides
    EXPECT_EQ(operation->calls, 1);
    EXPECT_EQ(worker.GetResult(), 1);
    EXPECT_EQ(statusOf(worker).statusMessage.Code(), ThreadPayloadOperationState::kUnknownStatusCode);
}

TEST_F(WorkerTest, FailingOrThrowingOperationsEndWithResult2AndFullPercent) {
    for (bool throws : {false, true}) {
        auto operation = boost::shared_ptr<ScriptedOperation>(new ScriptedOperation([throws](ScriptedOperation& self) {
            self.SetPercentCompleteAndStatusMessage(10, ContainerMessage(3, {}));
            if (throws) throw std::runtime_error("boom");
            return 1;
        }));
        ThreadPayloadOperation worker(operation, manager, prompts, "");
        worker.ThreadProc();
        EXPECT_EQ(worker.GetResult(), 2) << throws;
        ThreadPayloadOperationState state = statusOf(worker);
        EXPECT_EQ(state.percentComplete, 100u);
        EXPECT_EQ(state.statusMessage.Code(), 3);
    }
}

TEST(ThreadPayloadOperationState, DefaultAndReset) {
    ThreadPayloadOperationState state;
    EXPECT_EQ(state.percentComplete, 0u);
    EXPECT_EQ(state.statusMessage.Code(), ThreadPayloadOperationState::kSuccessStatusCode);
    state.errorMessages.push_back("x");
    state.percentComplete = 50;
    state.Reset();
    EXPECT_EQ(state.percentComplete, 0u);
    EXPECT_EQ(state.statusMessage.Code(), -1);
    EXPECT_TRUE(state.errorMessages.empty());
}

}  // namespace
