#include "installer/foundation/FolderResolver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "installer/foundation/FileSystemUtils.h"
#include "installer/foundation/MacUtils.h"
#include "platform/fs/fs.h"
#include "platform/testing/temp_root.h"

namespace {

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(FolderTokens, ExpandToTheTablesFoldersAndCreateThem) {
    const std::string root = velmor::testing::systemRoot();
    const std::string home = velmor::testing::homeFolder();
    struct Case {
        const char* token;
        std::string folder;
    };
    const Case cases[] = {
        {"VelmorProgramFiles", root + "/opt"},
        {"Common", root + "/var/lib"},
        {"ProgramFiles", root + "/opt"},
        {"SharedApplicationData", root + "/var/lib"},
        {"SharedDocuments", root + "/home/Shared"},
        {"Utilities", root + "/opt/utilities"},
        {"FontsFolder", root + "/usr/local/share/fonts"},
        {"Library", root + "/usr/local/lib"},
        {"ScriptingAdditions", root + "/usr/local/lib/scripting-additions"},
        {"InternetPlugins", root + "/usr/local/lib/mozilla/plugins"},
        {"ColorSyncProfiles", root + "/usr/local/share/color/icc"},
        {"UserInternetPlugins", home + "/.mozilla/plugins"},
        {"UserPreferences", home + "/.config"},
    };
    for (const Case& c : cases) {
        FileSystemPath out("/untouched");
        ASSERT_TRUE(FolderResolver::ExpandPathKey(c.token, out)) << c.token;
        EXPECT_EQ(out.AsUTF8String(), c.folder) << c.token;
        EXPECT_TRUE(isFolder(c.folder)) << c.token;
    }
}

TEST(FolderTokens, VelmorCommonNamesItsSubfolderWithoutMakingIt) {
    FileSystemPath common, velmor, shared;
    ASSERT_TRUE(FolderResolver::ExpandPathKey("VelmorCommon", velmor));
    ASSERT_TRUE(FolderResolver::ExpandPathKey("Common", common));
    ASSERT_TRUE(FolderResolver::ExpandPathKey("SharedApplicationData", shared));
    EXPECT_EQ(velmor.AsUTF8String(), common.AsUTF8String() + "/Velmor");
    EXPECT_EQ(velmor.Parent().AsUTF8String(), shared.AsUTF8String());
    EXPECT_FALSE(FileSystemUtils::Exists(velmor));
}

TEST(FolderTokens, OnlyExactTokensOfThisPlatform) {
    for (const char* token : {"programfiles", " ProgramFiles", "ProgramFiles ", "", "System32", "WindowsFolder",
                              "UserDesktop"}) {
        FileSystemPath out("/untouched");
        EXPECT_FALSE(FolderResolver::ExpandPathKey(token, out)) << token;
        EXPECT_EQ(out.AsUTF8String(), "/untouched");
    }
}

TEST(FolderTokens, AFolderThatCannotBeMadeIsNotResolved) {
    const std::string home = velmor::testing::homeFolder();
    // A file where the preferences folder belongs makes the lookup fail.
    ::rename((home + "/.config").c_str(), (home + "/.config-saved").c_str());
    FILE* f = std::fopen((home + "/.config").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    FileSystemPath out("/untouched");
    EXPECT_FALSE(FolderResolver::ExpandPathKey("UserPreferences", out));
    EXPECT_EQ(out.AsUTF8String(), "/untouched");
    ::remove((home + "/.config").c_str());
    ::rename((home + "/.config-saved").c_str(), (home + "/.config").c_str());
}

TEST(SpecialFolders, DomainsAndVolumes) {
    std::string path = "untouched";
    ASSERT_TRUE(MacUtils::StdStringFindFolder(-32763, 0x70726566 /* pref */, false, path));
    EXPECT_EQ(path, velmor::testing::homeFolder() + "/.config");
    ASSERT_TRUE(MacUtils::StdStringFindFolder(-32768, 0x74656D70 /* temp */, true, path));
    EXPECT_EQ(path, velmor::testing::systemRoot() + "/tmp");
    path = "untouched";
    EXPECT_FALSE(MacUtils::StdStringFindFolder(-32765, 0x6E6F6E65 /* none */, true, path));
    EXPECT_FALSE(MacUtils::StdStringFindFolder(-32762, 0x74656D70, true, path));
    EXPECT_EQ(path, "untouched");

    // A volume reference number: the disposable-items folder of the system root's volume.
    FileSystemVolume volume{FileSystemPath(velmor::testing::systemRoot())};
    FileSystemPath rootOfVolume;
    volume.RootPath(rootOfVolume);
    int16_t refNum = 0;
    for (const auto& m : platform::fs::mounts()) {
        if (m.mountPoint == rootOfVolume.AsUTF8String()) refNum = m.refNum;
    }
    ASSERT_NE(refNum, 0);
    ASSERT_TRUE(MacUtils::StdStringFindFolder(refNum, 0x666C6E74 /* flnt */, true, path));
    EXPECT_EQ(path, velmor::testing::systemRoot() + "/tmp/disposable-items");
}

TEST(SpecialFolders, LongFolderPathsComeBackWhole) {
    // A system root deeper than 1024 bytes still gives the whole path.
    const std::string saved = velmor::testing::systemRoot();
    std::string deep = saved;
    while (deep.size() < 1200) {
        deep += "/" + std::string(100, 'd');
        ::mkdir(deep.c_str(), 0755);
    }
    ::setenv("VELMOR_SYSTEM_ROOT", deep.c_str(), 1);
    std::string path;
    const bool found = MacUtils::StdStringFindFolder(-32765, 0x61737570 /* asup */, true, path);
    ::setenv("VELMOR_SYSTEM_ROOT", saved.c_str(), 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(path, deep + "/var/lib");
}

}  // namespace
