#pragma once
// The package-management logic that runs inside one open payload-database session: effective
// codes after upgrades, where a payload counts as installed, what a new package replaces, and how
// payloads and collections are recorded and removed. The caller commits or rolls back.
#include <map>
#include <set>
#include <string>

#include "installer/engine/PayloadOperationConstants.h"
#include "installer/foundation/LogAppender.h"
#include "installer/foundation/karn/karn.h"

class KARNQueryUtilities {
public:
    struct PackageManagementData {
        // A payload-level record.
        PackageManagementData(std::string const& collection, std::string const& code,
                              PayloadOperationConstants::InstallAction action);
        // A collection-level record.
        PackageManagementData(std::string const& collection, PayloadOperationConstants::InstallAction action);

        std::string collectionID;
        std::string velmorCode;
        PayloadOperationConstants::InstallAction action;
        bool collectionLevel;
        std::string productFamily;
        std::string productName;
        std::string version;
        std::string signature;
        std::set<std::string> upgrades;
        std::set<std::string> conflicts;
        std::string collectionPayloadCode;
    };

    struct PackageManagementOperationResult {
        PackageManagementOperationResult() = default;
        void Clear();

        karnStatus status = karnStatusOK;
        std::set<std::string> conflicts;
        std::set<std::string> upgraded;
        std::set<std::string> corrupted;
        std::string sessionCode;
    };

    static bool GetEffectiveVelmorCodeFromOriginal(karniSession* s, std::string const& code, std::string& effective);
    static bool GetUpgradedPayloadsMap(karniSession* s, std::map<std::string, std::string>& upgrades);
    static bool GetSessionVelmorCodeFromEffective(karniSession* s, std::string const& collectionID,
                                                  std::string const& effective, std::string& sessionCode);
    static bool GetAllInstalledPayloadsThatUpgradePackage(karniSession* s, PackageManagementData const& data,
                                                          std::set<std::string>& upgraders);
    static bool GetInstallingCollectionsFromVelmorCode(karniSession* s, std::string const& code,
                                                       std::set<std::string>& collections);
    static bool GetSessionEffectiveVelmorCodes(karniSession* s, karnInstallState state,
                                               std::string const& collectionID, std::set<std::string>& codes);
    static bool GetAllPayloadsToBePhysicallyUpgraded(karniSession* s, std::set<std::string> const& candidates,
                                                     std::set<std::string>& payloads,
                                                     std::set<std::string>& collections);
    static bool DoPayloadUpgradeManipulations(karniSession*& s, PackageManagementData const& data,
                                              std::set<std::string>& released);
    static bool AddPayloadToKarn(karniSession*& s, PackageManagementData const& data);
    static bool DoKARNPackageManagementOperations(karniSession*& s, PackageManagementData const& data,
                                                  PackageManagementOperationResult& result);
};

namespace KARNLoggingUtilities {
void LogKARNResult(LogAppender& log, KARNQueryUtilities::PackageManagementOperationResult const& result);
}
