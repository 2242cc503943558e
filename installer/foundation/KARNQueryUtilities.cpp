#include "installer/foundation/KARNQueryUtilities.h"

#include <boost/format.hpp>

#include <vector>

using Data = KARNQueryUtilities::PackageManagementData;
using Result = KARNQueryUtilities::PackageManagementOperationResult;

namespace {

// Adds the texts of a list; 8 (nothing found) counts as an empty list.
bool collect(karnStatus status, char const** list, std::set<std::string>& into) {
    if (status == karnStatusNotFound) return true;
    if (status != karnStatusOK) return false;
    for (char const** p = list; *p != nullptr; ++p) into.insert(*p);
    return true;
}

// The collections in which the code is linked installed.
bool installedIn(karniSession* s, std::string const& code, std::set<std::string>& collections) {
    char const** ids = nullptr;
    karnStatus r = karnGetPayloadCollections(s, karnInstallStateInstalled, code.c_str(), &ids);
    return collect(r, ids, collections);
}

// A null-terminated list over the set's texts, valid while the set lives.
std::vector<char const*> nullTerminated(std::set<std::string> const& texts) {
    std::vector<char const*> list;
    for (std::string const& text : texts) list.push_back(text.c_str());
    list.push_back(nullptr);
    return list;
}

bool upgradePairs(karniSession* s, char const**& pairs, bool& none) {
    karnStatus r = karnGetUpgradedPayloadsKeysAndValues(s, &pairs);
    none = r == karnStatusNotFound;
    return r == karnStatusOK || none;
}

}  // namespace

KARNQueryUtilities::PackageManagementData::PackageManagementData(std::string const& collection,
                                                                 std::string const& code,
                                                                 PayloadOperationConstants::InstallAction act)
    : collectionID(collection), velmorCode(code), action(act), collectionLevel(false) {}

KARNQueryUtilities::PackageManagementData::PackageManagementData(std::string const& collection,
                                                                 PayloadOperationConstants::InstallAction act)
    : collectionID(collection), action(act), collectionLevel(true) {}

void KARNQueryUtilities::PackageManagementOperationResult::Clear() {
    status = karnStatusOK;
    conflicts.clear();
    upgraded.clear();
    corrupted.clear();
    sessionCode.clear();
}

bool KARNQueryUtilities::GetEffectiveVelmorCodeFromOriginal(karniSession* s, std::string const& code,
                                                            std::string& effective) {
    effective = code;
    if (code.empty()) return false;
    char const** pairs = nullptr;
    bool none = false;
    if (!upgradePairs(s, pairs, none) || none) return true;
    int found = 0;
    for (char const** p = pairs; p[0] != nullptr && p[1] != nullptr; p += 2) {
        if (code != p[0]) continue;
        effective = p[1];
        ++found;
    }
    return found <= 1;
}

bool KARNQueryUtilities::GetUpgradedPayloadsMap(karniSession* s, std::map<std::string, std::string>& upgrades) {
    upgrades.clear();
    char const** pairs = nullptr;
    bool none = false;
    if (!upgradePairs(s, pairs, none)) return false;
    for (char const** p = pairs; p[0] != nullptr && p[1] != nullptr; p += 2) upgrades[p[0]] = p[1];
    return true;
}

bool KARNQueryUtilities::GetSessionVelmorCodeFromEffective(karniSession* s, std::string const& collectionID,
                                                           std::string const& effective, std::string& sessionCode) {
    sessionCode.clear();
    std::map<std::string, std::string> upgrades;
    if (!GetUpgradedPayloadsMap(s, upgrades)) return false;
    if (collectionID.empty() || effective.empty()) return true;
    char const** ids = nullptr;
    if (karnGetCollectionPayloads(s, karnInstallStateAny, collectionID.c_str(), &ids) != karnStatusOK) return false;
    for (char const** p = ids; *p != nullptr; ++p) {
        auto upgrade = upgrades.find(*p);
        if (effective == *p || (upgrade != upgrades.end() && upgrade->second == effective)) {
            sessionCode = *p;
            break;
        }
    }
    return !sessionCode.empty();
}

bool KARNQueryUtilities::GetAllInstalledPayloadsThatUpgradePackage(karniSession* s, Data const& data,
                                                                   std::set<std::string>& upgraders) {
    upgraders.clear();
    char const** installed = nullptr;
    karnStatus r = karnGetPayloads(s, karnInstallStateInstalled, &installed);
    if (r == karnStatusNotFound) return true;
    // A failed listing must not read as "nothing upgrades it".
    if (r != karnStatusOK) return false;
    for (char const** i = installed; *i != nullptr; ++i) {
        std::set<std::string> upgraded;
        char const** ids = nullptr;
        karnStatus r = karnGetPayloadConstraint(s, *i, karnConstraintUpgrades, &ids);
        if (!collect(r, ids, upgraded)) return false;
        if (upgraded.count(data.velmorCode)) upgraders.insert(*i);
    }
    return true;
}

bool KARNQueryUtilities::GetInstallingCollectionsFromVelmorCode(karniSession* s, std::string const& code,
                                                                std::set<std::string>& collections) {
    collections.clear();
    if (code.empty()) return false;
    if (!installedIn(s, code, collections)) return false;
    char const** pairs = nullptr;
    bool none = false;
    if (!upgradePairs(s, pairs, none) || none) return true;
    for (char const** p = pairs; p[0] != nullptr && p[1] != nullptr; p += 2)
        if (code == p[1] && !installedIn(s, p[0], collections)) return false;
    return true;
}

bool KARNQueryUtilities::GetSessionEffectiveVelmorCodes(karniSession* s, karnInstallState state,
                                                        std::string const& collectionID,
                                                        std::set<std::string>& codes) {
    char const** ids = nullptr;
    if (karnGetCollectionPayloads(s, state, collectionID.empty() ? nullptr : collectionID.c_str(), &ids) !=
        karnStatusOK)
        return false;
    codes.clear();
    for (char const** p = ids; *p != nullptr; ++p) {
        std::string effective;
        if (!GetEffectiveVelmorCodeFromOriginal(s, *p, effective)) return false;
        codes.insert(effective);
    }
    return true;
}

bool KARNQueryUtilities::GetAllPayloadsToBePhysicallyUpgraded(karniSession* s,
                                                              std::set<std::string> const& candidates,
                                                              std::set<std::string>& payloads,
                                                              std::set<std::string>& collections) {
    payloads.clear();
    collections.clear();
    if (candidates.empty()) return true;
    std::set<std::string> working;
    for (std::string const& d : candidates) {
        std::set<std::string> installed;
        if (!installedIn(s, d, installed)) return false;
        if (installed.empty()) continue;
        std::string effective;
        if (!GetEffectiveVelmorCodeFromOriginal(s, d, effective)) return false;
        if (effective != d) continue;
        payloads.insert(d);
        for (std::string const& k : installed) {
            karnCollectionInfo info{};
            if (karnGetCollection(s, k.c_str(), &info) != karnStatusOK) return false;
            if (d != info.collectionPayloadID) continue;
            collections.insert(k);
            char const** ids = nullptr;
            karnStatus r = karnGetCollectionPayloads(s, karnInstallStateInstalled, k.c_str(), &ids);
            if (!collect(r, ids, working)) return false;
        }
    }
    std::map<std::string, std::string> upgrades;
    if (!GetUpgradedPayloadsMap(s, upgrades)) return false;
    for (std::string const& p : working) {
        std::set<std::string> installing;
        if (!GetInstallingCollectionsFromVelmorCode(s, p, installing)) return false;
        bool allReplaced = true;
        for (std::string const& k : installing) allReplaced = allReplaced && collections.count(k);
        if (allReplaced && !upgrades.count(p)) payloads.insert(p);
    }
    return true;
}

bool KARNQueryUtilities::DoPayloadUpgradeManipulations(karniSession*& s, Data const& data,
                                                       std::set<std::string>& released) {
    released.clear();
    std::set<std::string> payloads, collections;
    if (!GetAllPayloadsToBePhysicallyUpgraded(s, data.upgrades, payloads, collections)) return false;
    if (payloads.empty()) return true;
    for (std::string const& k : collections) {
        char const** ids = nullptr;
        if (karnGetCollectionPayloads(s, karnInstallStateAny, k.c_str(), &ids) != karnStatusOK) continue;
        for (char const** p = ids; *p != nullptr; ++p) {
            if (karnSetInstallState(s, k.c_str(), *p, karnInstallStateNotInstalled) != karnStatusOK) return false;
            released.insert(*p);
        }
        if (karnRemoveCollection(s, k.c_str()) != karnStatusOK) return false;
    }
    return true;
}

bool KARNQueryUtilities::AddPayloadToKarn(karniSession*& s, Data const& data) {
    // Empty texts stay texts: the database refuses null where it needs a text.
    char const* code = data.velmorCode.c_str();
    char const** ids = nullptr;
    std::set<std::string> released;
    if (karnGetPayloadCollections(s, karnInstallStateAny, code, &ids) == karnStatusNotFound) {
        if (!DoPayloadUpgradeManipulations(s, data, released)) return false;
        std::vector<char const*> conflicts = nullTerminated(data.conflicts);
        std::vector<char const*> upgrades = nullTerminated(data.upgrades);
        if (karnAddPayload(s, data.collectionID.c_str(), code, data.productFamily.c_str(), data.productName.c_str(),
                           data.version.c_str(), data.signature.c_str(), conflicts.data(),
                           upgrades.data()) != karnStatusOK)
            return false;
    }
    if (karnSetInstallState(s, data.collectionID.c_str(), code, karnInstallStateInstalled) != karnStatusOK)
        return false;
    for (std::string const& p : released) karnRemovePayload(s, p.c_str());
    return true;
}

namespace {

bool collectionLevel(karniSession*& s, Data const& data, Result& result) {
    char const* collection = data.collectionID.c_str();
    switch (data.action) {
    case PayloadOperationConstants::kInstall:
    case PayloadOperationConstants::kRepair:
        result.status = karnAddCollection(s, collection, data.collectionPayloadCode.c_str());
        return true;
    case PayloadOperationConstants::kRemove: {
        result.status = karnRemoveCollection(s, collection);
        if (result.status == karnStatusOK) return true;
        // The removal's own failure stays the status; the listing only says what is left installed.
        char const** ids = nullptr;
        karnStatus listed = karnGetCollectionPayloads(s, karnInstallStateInstalled, collection, &ids);
        if (listed == karnStatusNotFound) return false;
        if (listed != karnStatusOK) {
            result.status = listed;
            return false;
        }
        for (char const** p = ids; *p != nullptr; ++p) {
            std::string effective;
            if (!KARNQueryUtilities::GetEffectiveVelmorCodeFromOriginal(s, *p, effective)) return false;
            result.corrupted.insert(effective);
        }
        return true;
    }
    }
    return false;
}

// Installed payloads that the record declares a conflict with, or that declare one with it.
void conflictingInstalled(karniSession* s, Data const& data, std::set<std::string>& conflicts) {
    char const** installed = nullptr;
    if (karnGetPayloads(s, karnInstallStateInstalled, &installed) != karnStatusOK) return;
    for (char const** i = installed; *i != nullptr; ++i) {
        std::set<std::string> declared;
        char const** ids = nullptr;
        karnStatus r = karnGetPayloadConstraint(s, *i, karnConstraintConflicts, &ids);
        collect(r, ids, declared);
        if (data.conflicts.count(*i) || declared.count(data.velmorCode)) conflicts.insert(*i);
    }
}

bool payloadLevel(karniSession*& s, Data const& data, Result& result) {
    std::string effective;
    std::set<std::string> installing;
    if (!KARNQueryUtilities::GetEffectiveVelmorCodeFromOriginal(s, data.velmorCode, effective)) return false;
    if (!KARNQueryUtilities::GetInstallingCollectionsFromVelmorCode(s, effective, installing)) return false;
    char const* collection = data.collectionID.c_str();
    switch (data.action) {
    case PayloadOperationConstants::kInstall:
    case PayloadOperationConstants::kRepair: {
        if (installing.count(data.collectionID)) return true;
        karnCollectionInfo info{};
        if (karnGetCollection(s, collection, &info) == karnStatusOK && data.velmorCode == info.collectionPayloadID &&
            !KARNQueryUtilities::GetAllInstalledPayloadsThatUpgradePackage(s, data, result.conflicts))
            return false;
        if (!result.conflicts.empty()) return false;
        if (KARNQueryUtilities::AddPayloadToKarn(s, data)) return true;
        conflictingInstalled(s, data, result.conflicts);
        return false;
    }
    case PayloadOperationConstants::kRemove: {
        if (!KARNQueryUtilities::GetSessionVelmorCodeFromEffective(s, data.collectionID, effective, result.sessionCode))
            return false;
        char const* session = result.sessionCode.c_str();
        result.status = karnSetInstallState(s, collection, session, karnInstallStateNotInstalled);
        if (result.status == karnStatusOK && installing.size() == 1 && installing.count(data.collectionID)) {
            result.status = karnRemovePayload(s, session);
            if (result.status == karnStatusOK && result.sessionCode != effective)
                result.status = karnRemovePayload(s, effective.c_str());
        }
        return true;
    }
    }
    return false;
}

}  // namespace

bool KARNQueryUtilities::DoKARNPackageManagementOperations(karniSession*& s, Data const& data, Result& result) {
    result.Clear();
    return data.collectionLevel ? collectionLevel(s, data, result) : payloadLevel(s, data, result);
}

namespace KARNLoggingUtilities {

void LogKARNResult(LogAppender& log, KARNQueryUtilities::PackageManagementOperationResult const& result) {
    auto line = [&](std::string const& text) { log.AppendToLog(LogAppender::DEBUG, text); };
    auto list = [&](char const* title, std::set<std::string> const& codes) {
        line((boost::format(title) % codes.size()).str());
        for (std::string const& code : codes) line((boost::format("\t%1%") % code).str());
    };
    line("KARN package manipulation result");
    line((boost::format("KARN return code: %1%") % result.status).str());
    line((boost::format("Session VelmorCode: %1%") % result.sessionCode).str());
    list("Conflicts: %1%", result.conflicts);
    list("Upgraded: %1%", result.upgraded);
    list("Corrupted: %1%", result.corrupted);
}

}  // namespace KARNLoggingUtilities
