#include <filesystem>

#include "installer/foundation/karn/karn.h"
#include "installer/foundation/karn/karn_test_support.h"

namespace {

using karntest::Texts;
using karntest::texts;

class RqdTest : public karntest::KarnRootTest {
protected:
    void SetUp() override {
        KarnRootTest::SetUp();
        provideFolderUnlessRoot();
        ASSERT_EQ(rqdOpenSession(&s), 0);
    }
    void TearDown() override {
        if (s) rqdCloseSession(s);
        KarnRootTest::TearDown();
    }
    karniSession* s = nullptr;
};

TEST_F(RqdTest, CreatesItsOwnFileBesideThePayloadDatabase) {
    EXPECT_TRUE(std::filesystem::is_regular_file(rqdFile()));
    EXPECT_FALSE(std::filesystem::exists(dbFile()));
    EXPECT_EQ(karntest::sqlite(rqdFile(), "SELECT key, value FROM rqd_meta ORDER BY key;"),
              "schema_compatibility_version|1\nschema_version|1\n");
}

TEST_F(RqdTest, StoresValuesByDomainSubdomainAndKey) {
    char const** list = nullptr;
    char const* value = nullptr;
    EXPECT_EQ(rqdGetDomainDataSubdomains(s, 1, &list), 8);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], nullptr);
    EXPECT_EQ(rqdGetDomainDataKeys(s, 1, "sub", &list), 8);
    EXPECT_EQ(rqdGetDomainData(s, 1, "sub", "key", &value), 8);

    ASSERT_EQ(rqdSetDomainData(s, 1, "/velmor/cormesh/b", "Name", "B"), 0);
    ASSERT_EQ(rqdSetDomainData(s, 1, "/velmor/cormesh/a", "Version", "2.0"), 0);
    ASSERT_EQ(rqdSetDomainData(s, 1, "/velmor/cormesh/a", "Name", "A"), 0);
    ASSERT_EQ(rqdSetDomainData(s, 2, "/velmor/cormesh/c", "Name", "C"), 0);
    ASSERT_EQ(rqdSetDomainData(s, 1, "/velmor/cormesh/a", "Name", "A2"), 0);

    ASSERT_EQ(rqdGetDomainDataSubdomains(s, 1, &list), 0);
    EXPECT_EQ(texts(list), (Texts{"/velmor/cormesh/a", "/velmor/cormesh/b"}));
    ASSERT_EQ(rqdGetDomainDataKeys(s, 1, "/velmor/cormesh/a", &list), 0);
    EXPECT_EQ(texts(list), (Texts{"Name", "Version"}));
    ASSERT_EQ(rqdGetDomainData(s, 1, "/velmor/cormesh/a", "Name", &value), 0);
    EXPECT_STREQ(value, "A2");
    EXPECT_EQ(rqdGetDomainData(s, 2, "/velmor/cormesh/a", "Name", &value), 8);

    // A null value deletes; removing what is not there is no failure.
    ASSERT_EQ(rqdSetDomainData(s, 1, "/velmor/cormesh/b", "Name", nullptr), 0);
    ASSERT_EQ(rqdGetDomainDataSubdomains(s, 1, &list), 0);
    EXPECT_EQ(texts(list), Texts{"/velmor/cormesh/a"});
    EXPECT_EQ(rqdRemoveDomainData(s, 1, "/velmor/cormesh/a", "Version"), 0);
    EXPECT_EQ(rqdRemoveDomainData(s, 1, "/velmor/cormesh/a", "Version"), 0);
    ASSERT_EQ(rqdGetDomainDataKeys(s, 1, "/velmor/cormesh/a", &list), 0);
    EXPECT_EQ(texts(list), Texts{"Name"});
}

TEST_F(RqdTest, CloseCommitsWhatTheSessionWrote) {
    const char* tricky = "it's 50% \\ 'x'";
    ASSERT_EQ(rqdSetDomainData(s, 3, tricky, tricky, tricky), 0);
    ASSERT_EQ(rqdCloseSession(s), 0);
    s = nullptr;
    EXPECT_EQ(karntest::sqlite(rqdFile(), "SELECT domain, subdomain, key, value FROM rqd_domain_data;"),
              std::string("3|") + tricky + "|" + tricky + "|" + tricky + "\n");
    ASSERT_EQ(rqdOpenSession(&s), 0);
    char const* value = nullptr;
    ASSERT_EQ(rqdGetDomainData(s, 3, tricky, tricky, &value), 0);
    EXPECT_STREQ(value, tricky);
}

TEST_F(RqdTest, NullArgumentsGive10) {
    char const** list = nullptr;
    char const* value = nullptr;
    EXPECT_EQ(rqdOpenSession(nullptr), 10);
    EXPECT_EQ(rqdCloseSession(nullptr), 10);
    EXPECT_EQ(rqdSetDomainData(nullptr, 0, "a", "b", "c"), 10);
    EXPECT_EQ(rqdSetDomainData(s, 0, nullptr, "b", "c"), 10);
    EXPECT_EQ(rqdSetDomainData(s, 0, "a", nullptr, "c"), 10);
    EXPECT_EQ(rqdRemoveDomainData(s, 0, "a", nullptr), 10);
    EXPECT_EQ(rqdGetDomainData(s, 0, "a", "b", nullptr), 10);
    EXPECT_EQ(rqdGetDomainDataKeys(s, 0, nullptr, &list), 10);
    EXPECT_EQ(rqdGetDomainDataSubdomains(s, 0, nullptr), 10);
    (void)value;
}

}  // namespace
