#include "installer/foundation/FinderAliases.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "installer/foundation/Logger.h"
#include "platform/testing/temp_root.h"

using namespace FinderAliases;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FinderAliasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir(dir.file("App.app").c_str(), 0755);
        std::ofstream(dir.file("readme.txt")) << "text";
    }
    FileSystemPath Path(const std::string& name) { return FileSystemPath(dir.file(name)); }
    velmor::testing::TempDir dir;
};

}  // namespace

TEST_F(FinderAliasesTest, CreateResolveAndRetarget) {
    ASSERT_TRUE(CreateMacAlias(Path("App alias"), Path("App.app"), nullptr));
    bool isAlias = false;
    ASSERT_TRUE(IsMacAlias(Path("App alias"), isAlias));
    EXPECT_TRUE(isAlias);
    FileSystemPath target;
    ASSERT_TRUE(GetMacAliasTarget(Path("App alias"), target));
    EXPECT_EQ(target.AsUTF8String(), dir.file("App.app"));

    ASSERT_TRUE(RetargetMacAlias(Path("App alias"), Path("readme.txt")));
    ASSERT_TRUE(GetMacAliasTarget(Path("App alias"), target));
    EXPECT_EQ(target.AsUTF8String(), dir.file("readme.txt"));
    EXPECT_EQ(ReadFile(dir.file("App alias")), "text");

    // A relative link counts from its own folder; a chain is not followed.
    ASSERT_EQ(::symlink("App alias", dir.file("second").c_str()), 0);
    ASSERT_TRUE(GetMacAliasTarget(Path("second"), target));
    EXPECT_EQ(target.AsUTF8String(), dir.file("App alias"));
}

TEST_F(FinderAliasesTest, RefusalsLeaveEverythingAsItWas) {
    std::ofstream(dir.file("taken")) << "keep";
    EXPECT_FALSE(CreateMacAlias(Path("taken"), Path("App.app"), nullptr));
    EXPECT_EQ(ReadFile(dir.file("taken")), "keep");
    EXPECT_FALSE(CreateMacAlias(Path("dangling"), Path("missing"), nullptr));
    FileSystemPath missingIcon = Path("no-icon");
    EXPECT_FALSE(CreateMacAlias(Path("with icon"), Path("App.app"), &missingIcon));
    bool isAlias = true;
    EXPECT_FALSE(IsMacAlias(Path("dangling"), isAlias));
    EXPECT_FALSE(IsMacAlias(Path("with icon"), isAlias));
    ASSERT_TRUE(IsMacAlias(Path("readme.txt"), isAlias));
    EXPECT_FALSE(isAlias);

    FileSystemPath target("/unchanged");
    EXPECT_FALSE(GetMacAliasTarget(Path("readme.txt"), target));
    ASSERT_EQ(::symlink(dir.file("gone").c_str(), dir.file("broken").c_str()), 0);
    EXPECT_FALSE(GetMacAliasTarget(Path("broken"), target));
    EXPECT_EQ(target.AsUTF8String(), "/unchanged");

    EXPECT_FALSE(RetargetMacAlias(Path("readme.txt"), Path("App.app")));
    EXPECT_EQ(ReadFile(dir.file("readme.txt")), "text");
    ASSERT_TRUE(CreateMacAlias(Path("alias"), Path("App.app"), nullptr));
    EXPECT_FALSE(RetargetMacAlias(Path("alias"), Path("missing")));
    ASSERT_TRUE(GetMacAliasTarget(Path("alias"), target));
    EXPECT_EQ(target.AsUTF8String(), dir.file("App.app"));
}

TEST_F(FinderAliasesTest, DisplayAttributesAreExtendedAttributes) {
    std::string file = dir.file("readme.txt");
    if (::setxattr(file.c_str(), "user.velmor.probe", "x", 1, 0) != 0) GTEST_SKIP() << "no user attributes here";
    unsigned long attributes = 99;
    ASSERT_TRUE(GetDisplayAttributes(Path("readme.txt"), attributes));
    EXPECT_EQ(attributes, 0u);
    struct Step {
        unsigned long values, mask, expected;
    } steps[] = {
        {3, 3, 3},  // invisible and custom icon
        {0, 1, 2},  // visible again, icon flag kept
        {1, 0, 2},  // mask 0 changes nothing
        {1, 1, 3},
        {0, 2, 1},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(SetDisplayAttributes(Path("readme.txt"), s.values, s.mask));
        ASSERT_TRUE(GetDisplayAttributes(Path("readme.txt"), attributes));
        EXPECT_EQ(attributes, s.expected) << s.values << "/" << s.mask;
    }
    unsigned char info[32];
    ASSERT_EQ(::getxattr(file.c_str(), "user.velmor.FinderInfo", info, sizeof info), 32);
    EXPECT_EQ(info[8], 0x40);
    EXPECT_EQ(info[9], 0x00);
    attributes = 7;
    EXPECT_FALSE(GetDisplayAttributes(Path("missing"), attributes));
    EXPECT_FALSE(SetDisplayAttributes(Path("missing"), 1, 1));
    EXPECT_EQ(attributes, 7u);
}

TEST_F(FinderAliasesTest, RefreshOnlyLogsAtDebugLevel) {
    Logger* logger = LogFactory::Instance().GetLogger("Hostlet");
    ASSERT_NE(logger, nullptr);
    logger->SetLogfilePath(dir.file("hostlet.log"));
    LogAppender::LogLevel previous = logger->SetLevel(LogAppender::INFO);
    EXPECT_TRUE(RefreshInFinder(Path("App.app")));
    EXPECT_EQ(ReadFile(dir.file("hostlet.log")), "");
    logger->SetLevel(LogAppender::DEBUG);
    EXPECT_TRUE(RefreshInFinder(Path("App.app")));
    EXPECT_TRUE(CreateMacAlias(Path("logged"), Path("readme.txt"), nullptr));
    std::string log = ReadFile(dir.file("hostlet.log"));
    EXPECT_NE(log.find("DEBUG No Finder to refresh the folders down to " + dir.file("App.app")), std::string::npos) << log;
    EXPECT_NE(log.find(dir.file("readme.txt")), std::string::npos);
    logger->SetLevel(previous);
    EXPECT_EQ(CreateAliasWithFinder(Path("App.app"), FileSystemPath(dir.path()), "x"), -4);
}
