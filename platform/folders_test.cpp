#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/testing/temp_root.h"

namespace {

TEST(Folders, TestsRunUnderTheirOwnRootAndHome) {
    EXPECT_EQ(platform::systemRoot(), velmor::testing::systemRoot());
    EXPECT_EQ(platform::homeFolder(), velmor::testing::homeFolder());
    EXPECT_NE(platform::systemRoot(), "/");
}

TEST(Folders, TableMapsDomainsToFhsAndXdgLocations) {
    struct Case {
        platform::Domain domain;
        uint32_t type;
        std::string expected;
    };
    const std::string root = velmor::testing::systemRoot();
    const std::string home = velmor::testing::homeFolder();
    const Case cases[] = {
        {platform::Domain::Local, platform::folder::ApplicationSupport, root + "/var/lib"},
        {platform::Domain::System, platform::folder::Preferences, root + "/etc"},
        {platform::Domain::Local, platform::folder::Logs, root + "/var/log"},
        {platform::Domain::Local, platform::folder::Applications, root + "/opt"},
        {platform::Domain::User, platform::folder::ApplicationSupport, home + "/.local/share"},
        {platform::Domain::User, platform::folder::Preferences, home + "/.config"},
        {platform::Domain::User, platform::folder::Caches, home + "/.cache"},
    };
    for (const Case& c : cases) {
        auto found = platform::specialFolder(c.domain, c.type, false);
        ASSERT_TRUE(found.has_value()) << c.expected;
        EXPECT_EQ(*found, c.expected);
    }
    EXPECT_FALSE(platform::specialFolder(platform::Domain::User, platform::fourCC("none"), false));
}

TEST(Folders, CreateMakesTheFolderAndItsParents) {
    auto found = platform::specialFolder(platform::Domain::Local, platform::folder::Caches, true);
    ASSERT_TRUE(found);
    struct stat st {};
    ASSERT_EQ(::stat(found->c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(Folders, FourCharCodesAreBigEndianArithmetic) {
    EXPECT_EQ(platform::fourCC("asup"), 0x61737570u);
}

}  // namespace
