#include "installer/engine/UIThreadOperationManager.h"

#include <gtest/gtest.h>

#include <thread>

#include "installer/foundation/UserInterfaceMessagePrompt.h"
#include "installer/foundation/VRKUtils.h"

namespace {

void waitForPending(UIThreadOperationManager& manager, std::string& identifier, std::string& json) {
    bool pending = false;
    for (int i = 0; i < 2000 && !pending; ++i) {
        ASSERT_TRUE(manager.PeekThreadMessage(pending, identifier, json));
        if (!pending) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(pending);
}

TEST(UIThreadOperationManager, PeekWithNothingPendingKeepsOutputs) {
    UIThreadOperationManager manager(nullptr);
    bool pending = true;
    std::string identifier = "id", json = "json";
    EXPECT_TRUE(manager.PeekThreadMessage(pending, identifier, json));
    EXPECT_FALSE(pending);
    EXPECT_EQ(identifier, "id");
    EXPECT_EQ(json, "json");
    EXPECT_FALSE(manager.PopThreadMessage("id", 1));
}

TEST(UIThreadOperationManager, AnswersReachTheWorkerByTheMd5OfThePrompt) {
    UIThreadOperationManager manager(nullptr);
    UserInterfaceMessagePrompt prompt(12, 0, TRELLUIRequest::kNoticeIndicator, "Unable to uninstall");
    bool answered = false;
    std::thread worker([&] { answered = manager.CallFromUIThreadContext(&prompt); });
    std::string identifier, json;
    waitForPending(manager, identifier, json);
    EXPECT_EQ(identifier, "de4e149f90f842ab8ce2bc87e6b38ca2");
    EXPECT_FALSE(manager.PopThreadMessage("0123456789abcdef0123456789abcdef", 8));  // stale identifier
    EXPECT_TRUE(manager.PopThreadMessage(identifier, 8));
    worker.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(prompt.GetUserResponseOption(), TRELLUIRequest::kOk);
    EXPECT_FALSE(manager.PopThreadMessage(identifier, 8));  // already answered
}

TEST(UIThreadOperationManager, AbortWithdrawsTheQuestion) {
    UIThreadOperationManager manager(nullptr);
    UserInterfaceMessagePrompt prompt(1, 3, TRELLUIRequest::kQuestionIndicator);
    UserInterfaceMessagePrompt other(2, 3, TRELLUIRequest::kQuestionIndicator);
    manager.AbortCallFromUIThreadContext(&other);  // not pending: nothing happens
    bool answered = true;
    std::thread worker([&] { answered = manager.CallFromUIThreadContext(&prompt); });
    std::string identifier, json;
    waitForPending(manager, identifier, json);
    manager.AbortCallFromUIThreadContext(&prompt);
    worker.join();
    EXPECT_FALSE(answered);
    EXPECT_EQ(prompt.GetUserResponseOption(), TRELLUIRequest::kNoResponse);
}

}  // namespace
