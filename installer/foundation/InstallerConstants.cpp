#include "installer/foundation/InstallerConstants.h"

// Everything lives in this one unit so the derived constants are built after those they copy.

namespace HostletConstants {
const std::string kBootstrapperSubdirPathComponent = "Installers";
const std::string kConfigurationFileName = "Setup.xml";
const std::string kHostletLog = "Hostlet";
const std::string kValueDefaultInstallLanguage = "en_US";
const std::string kPropINSTALLDIR = "INSTALLDIR";
const std::string kPropFolderName = "FolderName";
const std::string kPropFixedDestination = "FixedDestination";
const std::string kResourcesSubdirRelPath = "resources";
const std::string kResourcesMainHTMLFilename = "main.html";
const std::string kJSTrue = "1";
const std::string kJSFalse = "";
const std::string kJSAlertMethodName = "_showAlert";
const std::string kAlertResourceRelPathPart1 = "resources";
const std::string kAlertResourceRelPathPart2 = "pages";
const std::string kAlertResourceRelPathPart3 = "alert";
const std::string kAlertHTMLFilename = "alert.html";
const std::string kVelmorCodeNonTRELLGeneratedPayload = "{00000000-0000-0000-0000-000000000000}";
}  // namespace HostletConstants

namespace PayloadProxyFileConstants {
const std::string kPropVelmorCode = "VelmorCode";
const std::string kPropProductName = "ProductName";
const std::string kPropProductVersion = "ProductVersion";
const std::string kStreamBackground = "InstallerBackground";
const std::string kPlatformDefault = "Default";
const std::string kPlatformOSX = "OSX";
const std::string kPlatformWin32 = "Win32";
const std::string kPlatformCurrent = kPlatformOSX;
const std::string addRemoveInfoChildren[7] = {"DisplayName", "DisplayVersion", "AboutURL",  "UpdatesURL",
                                              "SupportURL",  "SupportPhoneNumber", "Comments"};
const std::string kNonTRELLPayloadFamilyName = "NonVelmorPayload";
const std::string kThirdPartyTypeApplication = "application";
const std::string kThirdPartyTypeApplePackage = "applePackage";
const std::string kThirdPartyTypeCfmApplication = "cfmApplication";
const std::string kThirdPartyTypeMSIPackage = "msiPackage";
const std::string kThirdPartyMSIUninstallProductCodeKey = "msiProductCode";
}  // namespace PayloadProxyFileConstants

namespace TRELLConstants {
const std::string kPropSessionID = "sessionID";
const std::string kPropMostRecentManipulatingSession = "mostRecentSessionID";
const std::string kPropInstallLanguage = "installLanguage";
const std::string kPropCollectionPropertiesSet = "_collectionPropertiesSet_";
const std::string kPropSetupVersion = "setupVersion";
const std::string kPropRemoveUserPrefs = "removeUserPrefs";
const std::string kPropDriverPayloadCode = "driverVelmorCode";
const std::string kPropVelmorSetupFlag = "VELMOR_SETUP";
const std::string kValueVelmorSetupFlag = "1";
const std::string kPropSourcePath = "installSourcePath";
const std::string kPropExitWorkflow = "ExitWorkflow";
const std::string kKARNDataPropertyPrefix = "KARN_28B98837_8526_4159_B4E7_D0FD5E235960.";
const std::string kKARNPropCommitCollectionData = kKARNDataPropertyPrefix + "BootstrapperPackage";
const std::string kKARNPropTotalPayloads = kKARNDataPropertyPrefix + "TotalPayloads";
const std::string kKARNPropPayloadCodeBase = kKARNDataPropertyPrefix + "Payload";
const std::string kKARNPropINSTALLDIR = "INSTALLDIR";
const std::string kKARNPropStartMenuSubFolder = "StartMenuSubFolder";
const std::string kKARNPropPayloadBuildIdentifier = "Created";
const std::string kPropAddRemoveInfo = "AddRemoveInfo";
const std::string kThirdPartyDefaultArgPrefix = "";
const std::string kThirdPartyDefaultArgDelimiter = " ";
const int32_t kSilentMessagePollInterval = 2;

std::set<std::string> GetMutableSessionOrPayloadProperties() { return {kPropRemoveUserPrefs}; }

std::set<std::string> GetWhitelistPayloadProperties() {
    std::set<std::string> names = {kPropSetupVersion,
                                   kKARNPropCommitCollectionData,
                                   kPropExitWorkflow,
                                   kPropSessionID,
                                   kKARNPropINSTALLDIR,
                                   kPropDriverPayloadCode,
                                   kPropInstallLanguage,
                                   kPropMostRecentManipulatingSession,
                                   kPropSourcePath,
                                   "OS64Bit",
                                   kKARNPropStartMenuSubFolder,
                                   kPropRemoveUserPrefs};
    for (const std::string& child : PayloadProxyFileConstants::addRemoveInfoChildren)
        names.insert(kPropAddRemoveInfo + child);
    return names;
}

std::set<std::string> GetAllSupportedDirectoryTokens() {
    return {"VelmorCommon",   "FontsFolder",        "VelmorProgramFiles", "Common",           "ProgramFiles",
            "SharedApplicationData", "SharedDocuments", "Utilities",     "ScriptingAdditions", "Library",
            "StartMenu",      "StartMenuSubFolder", "System32Folder",     "UserDocuments",    "UserRoamingAppData",
            "UserLocalAppData", "UserFavorites",    "UserPictures",       "UserTemplates",    "UserPreferences"};
}

std::set<std::string> GetAllSupportedLanguages() {
    return {"sq_AL", "ar_AE", "be_BY", "bg_BG", "ca_ES", "zh_CN", "zh_TW", "hr_HR", "cs_CZ", "da_DK",
            "nl_NL", "en_XC", "en_XM", "en_GB", "en_US", "et_EE", "fi_FI", "fr_FR", "fr_XM", "de_DE",
            "el_GR", "he_IL", "hu_HU", "hi_IN", "is_IS", "it_IT", "ja_JP", "ko_KR", "lv_LV", "lt_LT",
            "mk_MK", "nn_NO", "no_NO", "nb_NO", "pl_PL", "pt_BR", "ro_RO", "ru_RU", "sh_YU", "sk_SK",
            "sl_SI", "es_QM", "es_ES", "sv_SE", "th_TH", "tr_TR", "uk_UA", "vi_VN"};
}
}  // namespace TRELLConstants

namespace PayloadIteration {
const std::string kProxyFileExtension = ".proxy.xml";
}

namespace ErrorCodes {
const int32_t kUnknownError = 2147483647;
}

namespace SessionProperties {
const std::string kInstallationLanguage = "installLanguage";
const std::string kInstallerUILanguage = "InstallUILanguage";
const std::string kSessionID = "SessionID";
}  // namespace SessionProperties

namespace HostletJSPublisherUtilities {
const std::string kErrorPropertyName = "_error";
const std::string kKARNErrorPropertyName = "karnError";
}  // namespace HostletJSPublisherUtilities
