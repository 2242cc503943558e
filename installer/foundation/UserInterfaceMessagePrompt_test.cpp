#include "installer/foundation/UserInterfaceMessagePrompt.h"

#include <gtest/gtest.h>

#include "installer/engine/UIProviderInterface.h"
#include "installer/foundation/TestPeers.h"
#include "installer/foundation/VRKUtils.h"

namespace {

std::string json(UserInterfaceMessagePrompt& prompt) {
    std::string text = "stale";
    EXPECT_TRUE(prompt.ContentsAsJSON(text));
    return text;
}

TEST(UserInterfaceMessagePrompt, NoticeJsonByteForByteAndItsName) {
    UserInterfaceMessagePrompt prompt(12, 0, TRELLUIRequest::kNoticeIndicator, "Unable to uninstall");
    std::string text = json(prompt);
    EXPECT_EQ(text, "{\"statusCode\":\"12\",\"Buttons\":[],\"userIndicator\":\"2\",\"arguments\":[\"Unable to uninstall\"]}");
    EXPECT_EQ(VRK::HexMD5Digest(text.begin(), text.end()), "de4e149f90f842ab8ce2bc87e6b38ca2");
    EXPECT_EQ(testpeers::md5sum(text), "de4e149f90f842ab8ce2bc87e6b38ca2");
    EXPECT_EQ(testpeers::pythonReadBack(text), text);
}

TEST(UserInterfaceMessagePrompt, ButtonsInTheirFixedOrder) {
    const std::pair<unsigned long, const char*> cases[] = {
        {0, "[]"},
        {3, "[{\"name\":\"yes\",\"value\":\"1\"},{\"name\":\"no\",\"value\":\"2\"}]"},
        {20, "[{\"name\":\"quit\",\"value\":\"4\"},{\"name\":\"tryagain\",\"value\":\"16\"}]"},
        {31, "[{\"name\":\"yes\",\"value\":\"1\"},{\"name\":\"no\",\"value\":\"2\"},{\"name\":\"quit\",\"value\":\"4\"},"
             "{\"name\":\"ok\",\"value\":\"8\"},{\"name\":\"tryagain\",\"value\":\"16\"}]"},
        {8 | 64, "[{\"name\":\"ok\",\"value\":\"8\"}]"},
    };
    for (auto [buttons, array] : cases) {
        UserInterfaceMessagePrompt prompt(5, buttons, TRELLUIRequest::kQuestionIndicator);
        std::string text = json(prompt);
        EXPECT_EQ(text, std::string("{\"statusCode\":\"5\",\"Buttons\":") + array +
                            ",\"userIndicator\":\"0\",\"arguments\":[]}");
        EXPECT_EQ(testpeers::pythonReadBack(text), text);
    }
}

TEST(UserInterfaceMessagePrompt, ConstructorsKeepArgumentsInOrderAndEqualPromptsMatch) {
    using P = UserInterfaceMessagePrompt;
    P one(1, 3, P::kQuestionIndicator, "a");
    P two(1, 3, P::kQuestionIndicator, "a", "b");
    P three(1, 3, P::kQuestionIndicator, "a", "b", "c");
    P vector(1, 3, P::kQuestionIndicator, std::vector<std::string>{"a", "b", "c"});
    EXPECT_EQ(one.Arguments(), std::vector<std::string>{"a"});
    EXPECT_EQ(two.Arguments(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(json(three), json(vector));
    EXPECT_NE(json(two), json(three));
    // Arguments from payload files or errors cannot break out of their strings.
    P hostile(1, 0, P::kNoticeIndicator, "\"],\"statusCode\":\"0", "C:\\path\nline");
    std::string text = json(hostile);
    EXPECT_EQ(testpeers::pythonReadBack(text),
              "{\"statusCode\":\"1\",\"Buttons\":[],\"userIndicator\":\"2\",\"arguments\":[\"\\\"],\\\"statusCode\\\":\\\"0\","
              "\"C:\\\\path\\nline\"]}");
}

struct RecordingProvider : UIProviderInterface {
    std::vector<UserInterfaceMessagePrompt*> seen;
    void operator()(UserInterfaceMessagePrompt* prompt) override { seen.push_back(prompt); }
};

TEST(UserInterfaceMessagePrompt, PerformHandsItselfToTheProviderAndStoresAnswers) {
    UserInterfaceMessagePrompt prompt(7, 3, TRELLUIRequest::kQuestionIndicator);
    prompt.Perform(nullptr);
    RecordingProvider provider;
    prompt.Perform(&provider);
    ASSERT_EQ(provider.seen.size(), 1u);
    EXPECT_EQ(provider.seen[0], &prompt);
    EXPECT_EQ(prompt.GetUserResponseOption(), TRELLUIRequest::kNoResponse);
    EXPECT_TRUE(prompt.SetUserResponseOption(TRELLUIRequest::kNo));
    EXPECT_EQ(prompt.GetUserResponseOption(), TRELLUIRequest::kNo);
    EXPECT_TRUE(prompt.SetUserResponseOption(64));  // kept as given
    EXPECT_EQ(static_cast<unsigned long>(prompt.GetUserResponseOption()), 64u);
}

}  // namespace
