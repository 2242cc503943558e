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
        {platform::Domain::Local, platform::folder::Caches, root + "/var/cache"},
        {platform::Domain::Local, platform::folder::Temporary, root + "/tmp"},
        {platform::Domain::Local, platform::folder::SharedUserData, root + "/home/Shared"},
        {platform::Domain::Local, platform::folder::Utilities, root + "/opt/utilities"},
        {platform::Domain::Local, platform::folder::Fonts, root + "/usr/local/share/fonts"},
        {platform::Domain::Local, platform::folder::Library, root + "/usr/local/lib"},
        {platform::Domain::Local, platform::folder::ScriptingAdditions,
         root + "/usr/local/lib/scripting-additions"},
        {platform::Domain::Local, platform::folder::InternetPlugins, root + "/usr/local/lib/mozilla/plugins"},
        {platform::Domain::Network, platform::folder::ColorSyncProfiles, root + "/usr/local/share/color/icc"},
        {platform::Domain::Local, platform::folder::ChewableItems, root + "/tmp/disposable-items"},
        {platform::Domain::System, platform::folder::System, root + "/usr"},
        {platform::Domain::Local, platform::folder::Frameworks, root + "/usr/lib"},
        {platform::Domain::Local, platform::folder::Desktop, home + "/Desktop"},
        {platform::Domain::Local, platform::folder::Trash, home + "/.local/share/Trash"},
        {platform::Domain::User, platform::folder::Logs, home + "/.local/state"},
        {platform::Domain::User, platform::folder::Applications, home + "/.local/share/applications"},
        {platform::Domain::User, platform::folder::Temporary, home + "/.cache/tmp"},
        {platform::Domain::User, platform::folder::InternetPlugins, home + "/.mozilla/plugins"},
        {platform::Domain::User, platform::folder::Desktop, home + "/Desktop"},
        {platform::Domain::User, platform::folder::Trash, home + "/.local/share/Trash"},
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
    // The codes that begin with the Mac Roman f-hook (0xC4).
    EXPECT_EQ(platform::folder::Utilities, 0x757469C4u);
    EXPECT_EQ(platform::folder::ScriptingAdditions >> 24, 0xC4u);
    EXPECT_EQ(platform::folder::InternetPlugins >> 24, 0xC4u);
}

TEST(Folders, MacDomainNumbersMapToDomains) {
    struct Case {
        int16_t code;
        std::optional<platform::Domain> domain;
    };
    const Case cases[] = {
        {-32768, platform::Domain::Local}, {-32767, platform::Domain::Local},
        {-32766, platform::Domain::System}, {-32765, platform::Domain::Local},
        {-32764, platform::Domain::Network}, {-32763, platform::Domain::User},
        {-32762, std::nullopt}, {-1, std::nullopt}, {0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::domainFromCode(c.code), c.domain) << c.code;
}

}  // namespace
