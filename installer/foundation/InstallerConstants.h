#pragma once
// The installer's shared vocabulary: property, argument and database key names, the names of its
// own files and folders, platform names and a few codes and intervals.
#include <cstdint>
#include <set>
#include <string>

namespace HostletConstants {
extern const std::string kBootstrapperSubdirPathComponent;
extern const std::string kConfigurationFileName;
extern const std::string kHostletLog;
extern const std::string kValueDefaultInstallLanguage;
extern const std::string kPropINSTALLDIR;
extern const std::string kPropFolderName;
extern const std::string kPropFixedDestination;
extern const std::string kResourcesSubdirRelPath;
extern const std::string kResourcesMainHTMLFilename;
extern const std::string kJSTrue;
extern const std::string kJSFalse;
extern const std::string kJSAlertMethodName;
extern const std::string kAlertResourceRelPathPart1;
extern const std::string kAlertResourceRelPathPart2;
extern const std::string kAlertResourceRelPathPart3;
extern const std::string kAlertHTMLFilename;
extern const std::string kVelmorCodeNonTRELLGeneratedPayload;
}  // namespace HostletConstants

namespace TRELLConstants {
extern const std::string kPropSessionID;
extern const std::string kPropMostRecentManipulatingSession;
extern const std::string kPropInstallLanguage;
extern const std::string kPropCollectionPropertiesSet;
extern const std::string kPropSetupVersion;
extern const std::string kPropRemoveUserPrefs;
extern const std::string kPropDriverPayloadCode;
extern const std::string kPropVelmorSetupFlag;
extern const std::string kValueVelmorSetupFlag;
extern const std::string kPropSourcePath;
extern const std::string kPropExitWorkflow;
extern const std::string kKARNDataPropertyPrefix;
extern const std::string kKARNPropCommitCollectionData;
extern const std::string kKARNPropTotalPayloads;
extern const std::string kKARNPropPayloadCodeBase;
extern const std::string kKARNPropINSTALLDIR;
extern const std::string kKARNPropStartMenuSubFolder;
extern const std::string kKARNPropPayloadBuildIdentifier;
extern const std::string kPropAddRemoveInfo;
extern const std::string kThirdPartyDefaultArgPrefix;
extern const std::string kThirdPartyDefaultArgDelimiter;
extern const int32_t kSilentMessagePollInterval;

std::set<std::string> GetMutableSessionOrPayloadProperties();
std::set<std::string> GetWhitelistPayloadProperties();
std::set<std::string> GetAllSupportedDirectoryTokens();
std::set<std::string> GetAllSupportedLanguages();
}  // namespace TRELLConstants

namespace PayloadProxyFileConstants {
extern const std::string kPropVelmorCode;
extern const std::string kPropProductName;
extern const std::string kPropProductVersion;
extern const std::string kStreamBackground;
extern const std::string kPlatformDefault;
extern const std::string kPlatformOSX;
extern const std::string kPlatformWin32;
extern const std::string kPlatformCurrent;
extern const std::string addRemoveInfoChildren[7];
extern const std::string kNonTRELLPayloadFamilyName;
extern const std::string kThirdPartyTypeApplication;
extern const std::string kThirdPartyTypeApplePackage;
extern const std::string kThirdPartyTypeCfmApplication;
extern const std::string kThirdPartyTypeMSIPackage;
extern const std::string kThirdPartyMSIUninstallProductCodeKey;
}  // namespace PayloadProxyFileConstants

namespace PayloadIteration {
extern const std::string kProxyFileExtension;
}

namespace ErrorCodes {
extern const int32_t kUnknownError;
}

namespace SessionProperties {
extern const std::string kInstallationLanguage;
extern const std::string kInstallerUILanguage;
extern const std::string kSessionID;
}  // namespace SessionProperties

namespace HostletJSPublisherUtilities {
extern const std::string kErrorPropertyName;
extern const std::string kKARNErrorPropertyName;
}  // namespace HostletJSPublisherUtilities
