#include "installer/foundation/ContainerMessage.h"

#include <gtest/gtest.h>

namespace {

TEST(ContainerMessage, TokenExpansion) {
    struct Case {
        std::map<std::string, std::string> arguments;
        std::string text;
        std::string expanded;
    };
    const Case cases[] = {
        {{{"a", "x"}}, "[a]-[a]", "x-x"},
        {{{"a", "[a]"}}, "[a] and [a]", "[a] and [a]"},
        {{{"a", "[b]"}, {"b", "y"}}, "[a]", "y"},
        {{{"a", "y"}, {"b", "[a]"}}, "[b]", "[a]"},
        {{{"a", "x"}}, "no tokens here", "no tokens here"},
        {{{"a", "x"}}, "[z] [a", "[z] [a"},
        {{{"a", ""}}, "<[a][a]>", "<>"},
        {{{"a", "x[a]"}}, "[a][a]", "x[a]x[a]"},
        {{}, "[a]", "[a]"},
    };
    for (const Case& c : cases) {
        ContainerMessage m(7, c.arguments);
        std::string result = "untouched";
        ASSERT_TRUE(m.ExpandTokens(c.text, result)) << c.text;
        EXPECT_EQ(result, c.expanded) << c.text;
    }
    std::string result = "untouched";
    EXPECT_FALSE(ContainerMessage(0, {{"a", "x"}}).ExpandTokens("", result));
    EXPECT_EQ(result, "untouched");
}

TEST(ContainerMessage, NamedArguments) {
    ContainerMessage m(3, {{"b", "2"}});
    EXPECT_FALSE(m.AddNamedArgument("", "v", true));
    EXPECT_EQ(m.Arguments().size(), 1u);
    EXPECT_TRUE(m.AddNamedArgument("b", "keep?", false));
    EXPECT_EQ(m.Arguments().at("b"), "2");
    EXPECT_TRUE(m.AddNamedArgument("b", "replaced", true));
    EXPECT_EQ(m.Arguments().at("b"), "replaced");
    EXPECT_TRUE(m.AddNamedArgument("a", "1", false));
    EXPECT_EQ(m.Arguments().begin()->first, "a");

    ContainerMessage copy(m);
    copy.SetNamedArguments({{"z", "26"}});
    EXPECT_EQ(copy.Code(), 3);
    EXPECT_EQ(copy.Arguments().size(), 1u);
    EXPECT_EQ(m.Arguments().size(), 2u);  // copies are deep
    copy = m;
    EXPECT_EQ(copy.Arguments(), m.Arguments());
    copy = copy;
    EXPECT_EQ(copy.Arguments().size(), 2u);
}

}  // namespace
