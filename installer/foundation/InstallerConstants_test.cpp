#include "installer/foundation/InstallerConstants.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallerConstants, DerivedKeysJoinWithoutExtraSeparators) {
    EXPECT_EQ(TRELLConstants::kKARNPropCommitCollectionData,
              "KARN_28B98837_8526_4159_B4E7_D0FD5E235960.BootstrapperPackage");
    EXPECT_EQ(TRELLConstants::kKARNPropTotalPayloads, "KARN_28B98837_8526_4159_B4E7_D0FD5E235960.TotalPayloads");
    EXPECT_EQ(TRELLConstants::kKARNPropPayloadCodeBase, "KARN_28B98837_8526_4159_B4E7_D0FD5E235960.Payload");
    EXPECT_EQ(PayloadProxyFileConstants::kPlatformCurrent, "OSX");
}

TEST(InstallerConstants, SharedAndDistinctSpellings) {
    EXPECT_EQ(HostletConstants::kPropINSTALLDIR, TRELLConstants::kKARNPropINSTALLDIR);
    EXPECT_EQ(TRELLConstants::kPropInstallLanguage, SessionProperties::kInstallationLanguage);
    EXPECT_NE(TRELLConstants::kPropSessionID, SessionProperties::kSessionID);
    EXPECT_EQ(SessionProperties::kSessionID, "SessionID");
    EXPECT_TRUE(HostletConstants::kJSFalse.empty());
    EXPECT_TRUE(TRELLConstants::kThirdPartyDefaultArgPrefix.empty());
    EXPECT_EQ(TRELLConstants::kThirdPartyDefaultArgDelimiter, " ");
    EXPECT_EQ(ErrorCodes::kUnknownError, 2147483647);
    EXPECT_EQ(TRELLConstants::kSilentMessagePollInterval, 2);
    EXPECT_EQ(PayloadIteration::kProxyFileExtension, ".proxy.xml");
    EXPECT_EQ(HostletConstants::kVelmorCodeNonTRELLGeneratedPayload, "{00000000-0000-0000-0000-000000000000}");
}

TEST(InstallerConstants, WhitelistHoldsNineteenNames) {
    std::set<std::string> names = TRELLConstants::GetWhitelistPayloadProperties();
    EXPECT_EQ(names.size(), 19u);
    for (const char* name : {"setupVersion", "ExitWorkflow", "sessionID", "INSTALLDIR", "driverVelmorCode",
                             "installLanguage", "mostRecentSessionID", "installSourcePath", "OS64Bit",
                             "StartMenuSubFolder", "removeUserPrefs", "AddRemoveInfoDisplayName",
                             "AddRemoveInfoDisplayVersion", "AddRemoveInfoAboutURL", "AddRemoveInfoUpdatesURL",
                             "AddRemoveInfoSupportURL", "AddRemoveInfoSupportPhoneNumber", "AddRemoveInfoComments"})
        EXPECT_TRUE(names.count(name)) << name;
    EXPECT_TRUE(names.count(TRELLConstants::kKARNPropCommitCollectionData));
}

TEST(InstallerConstants, SetsAreFreshEachCall) {
    std::set<std::string> mutableSet = TRELLConstants::GetMutableSessionOrPayloadProperties();
    EXPECT_EQ(mutableSet, std::set<std::string>{"removeUserPrefs"});
    mutableSet.insert("other");
    EXPECT_EQ(TRELLConstants::GetMutableSessionOrPayloadProperties().size(), 1u);
    EXPECT_EQ(TRELLConstants::GetAllSupportedDirectoryTokens().size(), 20u);
    std::set<std::string> languages = TRELLConstants::GetAllSupportedLanguages();
    EXPECT_EQ(languages.size(), 48u);
    EXPECT_TRUE(languages.count("sh_YU"));
    EXPECT_EQ(*languages.begin(), "ar_AE");
}

}  // namespace
