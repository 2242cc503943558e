#include "installer/foundation/karn/karn.h"

#include <cstring>
#include <ctime>
#include <new>

#include "installer/foundation/karn/KarniDataStore.h"

// A session owns one store; it is null only after a failed open, which never hands one out.
struct karniSession {
    KarniDataStore* store;
};

namespace {

long now() { return static_cast<long>(std::time(nullptr)); }

bool validState(karnInstallState state) { return state >= 0 && state <= karnInstallStateAny; }

// Is the payload linked installed to any collection? 8 from the lookup means no.
karnStatus isInstalled(karniSession* s, char const* payloadID, bool& installed) {
    char const** ids = nullptr;
    karnStatus r = karnGetPayloadCollections(s, karnInstallStateInstalled, payloadID, &ids);
    installed = r == karnStatusOK;
    return r == karnStatusNotFound ? karnStatusOK : r;
}

// The payloads on one side of a constraint with X: "by" lists those that declare it against X,
// otherwise those that X declares it against. 8 gives the empty list.
karnStatus constraintPartners(KarniDataStore* store, char const* x, int type, bool by, char const*** ids) {
    karnStatus r = by ? store->queryList(ids,
                                         "SELECT payloadID FROM trell_payload_constraint WHERE payloadIDb = '%q' "
                                         "AND constraintType=%d",
                                         x, type)
                      : store->queryList(ids,
                                         "SELECT payloadIDb FROM trell_payload_constraint WHERE payloadID = '%q' "
                                         "AND constraintType=%d",
                                         x, type);
    return r == karnStatusNotFound ? karnStatusOK : r;
}

karnStatus recordSuperseded(KarniDataStore* store, char const* original, char const* upgrade) {
    return store->queryNR(
        "INSERT OR REPLACE INTO upgraded_payloads (payloadIDOriginal, payloadIDUpgraded) VALUES ('%q', '%q')",
        original, upgrade);
}

karnStatus deletePayloadRow(KarniDataStore* store, char const* payloadID) {
    return store->queryNR("DELETE FROM trell_payload WHERE payloadID = '%q'", payloadID);
}

// The checks and upgrade records that come before a link is marked installed.
karnStatus prepareInstalled(karniSession* s, KarniDataStore* store, char const* collectionID, char const* x) {
    char const** list = nullptr;
    bool installed = false;
    karnStatus r;

    for (bool by : {true, false}) {
        if ((r = constraintPartners(store, x, karnConstraintConflicts, by, &list)) != karnStatusOK) return r;
        for (char const** p = list; *p != nullptr; ++p) {
            if ((r = isInstalled(s, *p, installed)) != karnStatusOK) return r;
            if (installed) return karnStatusConflict;
        }
    }

    if ((r = constraintPartners(store, x, karnConstraintUpgrades, true, &list)) != karnStatusOK) return r;
    for (char const** p = list; *p != nullptr; ++p) {
        if ((r = isInstalled(s, *p, installed)) != karnStatusOK) return r;
        if (!installed) continue;
        char const* driver = nullptr;
        r = karnGetCollectionData(s, collectionID, 5, "driverVelmorCode", &driver);
        if (r != karnStatusOK) return r;
        if (driver != nullptr && std::strcmp(driver, x) == 0) return karnStatusSuperseded;
        if ((r = recordSuperseded(store, x, *p)) != karnStatusOK) return r;
    }

    if ((r = constraintPartners(store, x, karnConstraintUpgrades, false, &list)) != karnStatusOK) return r;
    for (char const** q = list; *q != nullptr; ++q) {
        r = store->queryNR("UPDATE upgraded_payloads SET payloadIDUpgraded = '%q' WHERE payloadIDUpgraded = '%q'",
                           x, *q);
        if (r != karnStatusOK) return r;
        if ((r = isInstalled(s, *q, installed)) != karnStatusOK) return r;
        if (!installed) continue;
        if ((r = recordSuperseded(store, *q, x)) != karnStatusOK) return r;
        if ((r = store->queryNR("DELETE FROM payload_data WHERE payloadID = '%q'", *q)) != karnStatusOK) return r;
    }
    return karnStatusOK;
}

karnStatus removeCollection(karniSession* s, KarniDataStore* store, char const* collectionID) {
    char const** payloads = nullptr;
    karnStatus r = karnGetCollectionPayloads(s, karnInstallStateAny, collectionID, &payloads);
    if (r != karnStatusOK && r != karnStatusNotFound) return r;
    for (char const** p = payloads; *p != nullptr; ++p) {
        char const** collections = nullptr;
        karnStatus listed = karnGetPayloadCollections(s, karnInstallStateAny, *p, &collections);
        if (listed != karnStatusOK) return listed;
        if (collections[0] == nullptr || collections[1] != nullptr) continue;  // kept by another collection
        char const* original = nullptr;
        karnStatus upgrade = store->querySingle(
            &original, "SELECT payloadIDOriginal FROM upgraded_payloads WHERE payloadIDUpgraded = '%q'", *p);
        if (upgrade == karnStatusNotFound) {
            karnStatus deleted = deletePayloadRow(store, *p);
            if (deleted != karnStatusOK) return deleted;
        } else if (upgrade != karnStatusOK) {
            return upgrade;
        }
    }
    return store->queryNR("DELETE FROM trell_collection WHERE collectionID = '%q'", collectionID);
}

karnStatus removePayload(karniSession* s, KarniDataStore* store, char const* payloadID) {
    char const** pairs = nullptr;
    karnStatus r = karnGetUpgradedPayloadsKeysAndValues(s, &pairs);
    if (r != karnStatusOK && r != karnStatusNotFound) return r;
    for (char const** p = pairs; p[0] != nullptr && p[1] != nullptr; p += 2) {
        if (std::strcmp(p[1], payloadID) != 0) continue;
        karnStatus deleted = deletePayloadRow(store, p[0]);
        if (deleted != karnStatusOK && deleted != karnStatusNotFound) return deleted;
    }
    return deletePayloadRow(store, payloadID);
}

#define KARN_STORE(s)                                    \
    if ((s) == nullptr) return karnStatusBadArgument;    \
    KarniDataStore* store = (s)->store;                  \
    if (store == nullptr) return karnStatusNoStore

#define KARN_REQUIRE(p) \
    if ((p) == nullptr) return karnStatusBadArgument

karnStatus karniOpenStore(karniSession** s, char const* fileName, char const*** schemas) {
    if (s == nullptr) return karnStatusBadArgument;
    *s = nullptr;
    std::string folder, dir;
    try {
        if (!karniDbPath(folder) || !karniPathAppend(folder, "karn", dir)) return karnStatusFailed;
    } catch (...) {
        return karnStatusFailed;
    }
    auto* session = new (std::nothrow) karniSession{nullptr};
    if (session == nullptr) return karnStatusFailed;
    try {
        session->store = new KarniDataStore(dir, fileName, schemas, false);
    } catch (...) {  // nothing may leave the plain interface
        session->store = nullptr;
    }
    if (session->store == nullptr || session->store->status() != karnStatusOK) {
        karnStatus status = session->store ? session->store->status() : karnStatusFailed;
        delete session->store;
        delete session;
        return status;
    }
    *s = session;
    return karnStatusOK;
}

karnStatus karniCloseStore(karniSession* s) {
    if (s == nullptr) return karnStatusBadArgument;
    karnStatus result = karnStatusOK;
    if (KarniDataStore* store = s->store) {
        // A commit that fails must not be reported as a clean close: what was written is lost.
        karnStatus committed = store->commit();
        if (committed != karnStatusOK) store->rollback();
        result = store->dbClose();
        if (committed != karnStatusOK) result = committed;
        delete store;
    }
    delete s;
    return result;
}

bool karniDbFileExists(char const* fileName) {
    std::string folder, dir, path;
    return karniDbPath(folder) && karniPathAppend(folder, "karn", dir) && karniPathAppend(dir, fileName, path) &&
           karniFileExists(path);
}

}  // namespace

extern "C" {

// ---- Sessions

karnStatus karnOpenSession(karniSession** s) { return karniOpenStore(s, "karn.db", gKarnSchemas); }

karnStatus karnOpenSessionNoCreate(karniSession** s) {
    KARN_REQUIRE(s);
    *s = nullptr;
    if (!karniDbFileExists("karn.db")) return karnStatusNotFound;
    return karnOpenSession(s);
}

karnStatus karnSessionCommit(karniSession* s) {
    KARN_REQUIRE(s);
    return s->store ? s->store->commit() : karnStatusOK;
}

karnStatus karnSessionRollback(karniSession* s) {
    KARN_REQUIRE(s);
    return s->store ? s->store->rollback() : karnStatusOK;
}

karnStatus karnCloseSession(karniSession* s) { return karniCloseStore(s); }

// ---- Collections

karnStatus karnAddCollection(karniSession* s, char const* collectionID, char const* collectionPayloadID) {
    KARN_STORE(s);
    KARN_REQUIRE(collectionID);
    KARN_REQUIRE(collectionPayloadID);
    long t = now();
    karnStatus r = store->queryNR(
        "INSERT INTO trell_collection (collectionID, collectionPayloadID, tsInstalled, tsModified) "
        "VALUES ('%q', '%q', %ld, %ld)",
        collectionID, collectionPayloadID, t, t);
    if (r == karnStatusConstraint)
        r = store->queryNR("UPDATE trell_collection SET collectionPayloadID = '%q', tsModified = %ld "
                           "WHERE collectionID = '%q'",
                           collectionPayloadID, t, collectionID);
    return r;
}

karnStatus karnRemoveCollection(karniSession* s, char const* collectionID) {
    KARN_STORE(s);
    KARN_REQUIRE(collectionID);
    return store->atomically([&]() -> karnStatus { return removeCollection(s, store, collectionID); });
}

karnStatus karnGetCollections(karniSession* s, char const*** ids) {
    KARN_STORE(s);
    KARN_REQUIRE(ids);
    return store->queryList(ids, "SELECT collectionID FROM trell_collection ORDER BY tsInstalled");
}

karnStatus karnGetCollection(karniSession* s, char const* collectionID, karnCollectionInfo* info) {
    KARN_STORE(s);
    KARN_REQUIRE(collectionID);
    KARN_REQUIRE(info);
    if (!store->isOpen()) return karnStatusNotFound;
    char const* cells[4] = {};
    karnStatus r = store->queryRow(cells, 4,
                                   "SELECT collectionID, collectionPayloadID, tsInstalled, tsModified "
                                   "FROM trell_collection WHERE collectionID = '%q'",
                                   collectionID);
    if (r != karnStatusOK) return r;
    info->collectionID = cells[0] ? cells[0] : empty_string;
    info->collectionPayloadID = cells[1] ? cells[1] : empty_string;
    info->tsInstalled = cells[2] ? static_cast<int>(std::strtol(cells[2], nullptr, 10)) : 0;
    info->tsModified = cells[3] ? static_cast<int>(std::strtol(cells[3], nullptr, 10)) : 0;
    return karnStatusOK;
}

karnStatus karnGetCollectionPayloads(karniSession* s, karnInstallState state, char const* collectionID,
                                     char const*** ids) {
    KARN_STORE(s);
    KARN_REQUIRE(collectionID);
    KARN_REQUIRE(ids);
    if (!validState(state)) return karnStatusBadArgument;
    if (state == karnInstallStateAny)
        return store->queryList(ids, "SELECT payloadID FROM trell_collection_payload WHERE collectionID = '%q'",
                                collectionID);
    return store->queryList(ids,
                            "SELECT payloadID FROM trell_collection_payload WHERE collectionID = '%q' "
                            "AND installState = %d ORDER BY tsInstalled",
                            collectionID, state);
}

// ---- Payloads

karnStatus karnAddPayload(karniSession* s, char const* collectionID, char const* payloadID,
                          char const* productFamily, char const* productName, char const* version,
                          char const* signature, char const** conflicts, char const** upgrades) {
    KARN_STORE(s);
    KARN_REQUIRE(collectionID);
    KARN_REQUIRE(payloadID);
    KARN_REQUIRE(productFamily);
    KARN_REQUIRE(productName);
    KARN_REQUIRE(version);
    KARN_REQUIRE(signature);
    return store->atomically([&]() -> karnStatus {
        karnStatus r = store->queryNR(
            "INSERT OR REPLACE INTO trell_payload (payloadID, productFamily, productName, version, signature) "
            "VALUES ('%q', '%q', '%q', '%q', '%q')",
            payloadID, productFamily, productName, version, signature);
        if (r != karnStatusOK) return r;
        r = store->queryNR("INSERT INTO trell_collection_payload (collectionID, payloadID, installState, tsInstalled) "
                           "VALUES ('%q', '%q', %d, %ld)",
                           collectionID, payloadID, karnInstallStateNotInstalled, now());
        if (r == karnStatusConstraint) {
            // 6 is also the trigger's refusal of an unknown collection: only an existing link is fine.
            char const* state = nullptr;
            karnStatus linked = store->querySingle(
                &state, "SELECT installState FROM trell_collection_payload WHERE collectionID = '%q' AND payloadID = '%q'",
                collectionID, payloadID);
            r = linked == karnStatusNotFound ? karnStatusConstraint : linked;
        }
        if (r != karnStatusOK) return r;
        for (int type : {karnConstraintConflicts, karnConstraintUpgrades}) {
            char const** list = type == karnConstraintConflicts ? conflicts : upgrades;
            for (; list != nullptr && *list != nullptr; ++list)
                if ((r = karnAddPayloadConstraint(s, payloadID, type, *list)) != karnStatusOK) return r;
        }
        return karnStatusOK;
    });
}

karnStatus karnRemovePayload(karniSession* s, char const* payloadID) {
    KARN_STORE(s);
    KARN_REQUIRE(payloadID);
    return store->atomically([&]() -> karnStatus { return removePayload(s, store, payloadID); });
}

karnStatus karnGetPayloads(karniSession* s, karnInstallState state, char const*** ids) {
    KARN_STORE(s);
    KARN_REQUIRE(ids);
    if (!validState(state)) return karnStatusBadArgument;
    if (state == karnInstallStateAny)
        return store->queryList(ids, "SELECT DISTINCT payloadID FROM trell_collection_payload ORDER BY tsInstalled");
    return store->queryList(
        ids, "SELECT DISTINCT payloadID FROM trell_collection_payload WHERE installState = %d ORDER BY tsInstalled",
        state);
}

karnStatus karnGetPayload(karniSession* s, char const* payloadID, karnPayloadInfo* info) {
    KARN_STORE(s);
    KARN_REQUIRE(payloadID);
    KARN_REQUIRE(info);
    if (!store->isOpen()) return karnStatusNotFound;
    char const* cells[5] = {};
    karnStatus r = store->queryRow(cells, 5,
                                   "SELECT payloadID, productFamily, productName, version, signature "
                                   "FROM trell_payload WHERE payloadID = '%q'",
                                   payloadID);
    if (r != karnStatusOK) return r;
    char const** fields[5] = {&info->payloadID, &info->productFamily, &info->productName, &info->version,
                              &info->signature};
    for (int i = 0; i < 5; ++i) *fields[i] = cells[i] ? cells[i] : empty_string;
    return karnStatusOK;
}

karnStatus karnGetPayloadCollections(karniSession* s, karnInstallState state, char const* payloadID,
                                     char const*** ids) {
    KARN_STORE(s);
    KARN_REQUIRE(payloadID);
    KARN_REQUIRE(ids);
    if (!validState(state)) return karnStatusBadArgument;
    if (state == karnInstallStateAny)
        return store->queryList(
            ids, "SELECT collectionID FROM trell_collection_payload WHERE payloadID = '%q' ORDER BY tsInstalled",
            payloadID);
    return store->queryList(ids,
                            "SELECT collectionID FROM trell_collection_payload WHERE payloadID = '%q' "
                            "AND installState = %d ORDER BY tsInstalled",
                            payloadID, state);
}

karnStatus karnSetInstallState(karniSession* s, char const* collectionID, char const* payloadID,
                               karnInstallState state) {
    KARN_STORE(s);
    KARN_REQUIRE(collectionID);
    KARN_REQUIRE(payloadID);
    if (state != karnInstallStateNotInstalled && state != karnInstallStateInstalled) return karnStatusBadArgument;
    return store->atomically([&]() -> karnStatus {
        if (state == karnInstallStateInstalled) {
            karnStatus r = prepareInstalled(s, store, collectionID, payloadID);
            if (r != karnStatusOK) return r;
        }
        return store->queryNR(
            "INSERT OR REPLACE INTO trell_collection_payload (collectionID, payloadID, installState, tsInstalled) "
            "VALUES ('%q', '%q', %d, %ld)",
            collectionID, payloadID, state, now());
    });
}

karnStatus karnGetInstallState(karniSession* s, char const* collectionID, char const* payloadID,
                               karnInstallState* state) {
    KARN_STORE(s);
    KARN_REQUIRE(collectionID);
    KARN_REQUIRE(payloadID);
    KARN_REQUIRE(state);
    char const* value = nullptr;
    karnStatus r = store->querySingle(
        &value, "SELECT installState FROM trell_collection_payload WHERE collectionID = '%q' AND payloadID = '%q'",
        collectionID, payloadID);
    *state = (r == karnStatusOK && value != nullptr) ? static_cast<karnInstallState>(std::strtol(value, nullptr, 10))
                                                     : 0;
    return r;
}

// ---- Constraints and upgrades

karnStatus karnAddPayloadConstraint(karniSession* s, char const* payloadID, int type, char const* payloadIDb) {
    KARN_STORE(s);
    KARN_REQUIRE(payloadID);
    KARN_REQUIRE(payloadIDb);
    return store->queryNR(
        "INSERT OR REPLACE INTO trell_payload_constraint (payloadID, payloadIDb, constraintType) "
        "VALUES ('%q', '%q', %d)",
        payloadID, payloadIDb, type);
}

karnStatus karnRemovePayloadConstraint(karniSession* s, char const* payloadID, int type,
                                       char const* payloadIDb) {
    KARN_STORE(s);
    KARN_REQUIRE(payloadID);
    if (payloadIDb == nullptr)
        return store->queryNR("DELETE FROM trell_payload_constraint WHERE payloadID = '%q' AND constraintType = %d",
                              payloadID, type);
    return store->queryNR(
        "DELETE FROM trell_payload_constraint WHERE payloadID = '%q' AND constraintType = %d AND payloadIDb = '%q'",
        payloadID, type, payloadIDb);
}

karnStatus karnGetPayloadConstraint(karniSession* s, char const* payloadID, int type, char const*** ids) {
    KARN_STORE(s);
    KARN_REQUIRE(payloadID);
    KARN_REQUIRE(ids);
    if (type < karnConstraintConflicts || type > karnConstraintRequires) return karnStatusBadArgument;
    return store->queryList(
        ids, "SELECT payloadIDb FROM trell_payload_constraint WHERE payloadID = '%q' AND constraintType = %d",
        payloadID, type);
}

karnStatus karnGetUpgradedPayloadsKeysAndValues(karniSession* s, char const*** pairs) {
    KARN_STORE(s);
    KARN_REQUIRE(pairs);
    return store->queryList(pairs, "SELECT payloadIDOriginal,payloadIDUpgraded FROM upgraded_payloads");
}

// ---- Collection data

karnStatus karnSetCollectionData(karniSession* s, char const* collectionID, karnDomain domain, char const* key,
                                 char const* value) {
    KARN_STORE(s);
    KARN_REQUIRE(collectionID);
    KARN_REQUIRE(key);
    if (value == nullptr) return karnRemoveCollectionData(s, collectionID, domain, key);
    return store->queryNR(
        "INSERT OR REPLACE INTO collection_data (collectionID, domain, key, value) VALUES ('%q', %d, '%q', '%q')",
        collectionID, domain, key, value);
}

karnStatus karnGetCollectionData(karniSession* s, char const* collectionID, karnDomain domain, char const* key,
                                 char const** value) {
    KARN_STORE(s);
    KARN_REQUIRE(collectionID);
    KARN_REQUIRE(key);
    KARN_REQUIRE(value);
    return store->querySingle(
        value, "SELECT value FROM collection_data WHERE collectionID = '%q' AND domain = %d AND key = '%q'",
        collectionID, domain, key);
}

karnStatus karnGetCollectionDataKeys(karniSession* s, char const* collectionID, karnDomain domain,
                                     char const*** keys) {
    KARN_STORE(s);
    KARN_REQUIRE(collectionID);
    KARN_REQUIRE(keys);
    return store->queryList(keys, "SELECT key FROM collection_data WHERE collectionID = '%q' AND domain = %d",
                            collectionID, domain);
}

karnStatus karnGetCollectionDataKeysAndValues(karniSession* s, char const* collectionID, karnDomain domain,
                                              char const*** pairs) {
    KARN_STORE(s);
    KARN_REQUIRE(collectionID);
    KARN_REQUIRE(pairs);
    return store->queryList(pairs, "SELECT key,value FROM collection_data WHERE collectionID = '%q' AND domain = %d",
                            collectionID, domain);
}

karnStatus karnRemoveCollectionData(karniSession* s, char const* collectionID, karnDomain domain,
                                    char const* key) {
    KARN_STORE(s);
    KARN_REQUIRE(collectionID);
    KARN_REQUIRE(key);
    return store->queryNR("DELETE FROM collection_data WHERE collectionID = '%q' AND domain = %d AND key = '%q'",
                          collectionID, domain, key);
}

karnStatus karnRemoveCollectionDomainData(karniSession* s, char const* collectionID, karnDomain domain) {
    KARN_STORE(s);
    KARN_REQUIRE(collectionID);
    return store->queryNR("DELETE FROM collection_data WHERE collectionID = '%q' AND domain = %d", collectionID,
                          domain);
}

// ---- Payload data

karnStatus karnSetPayloadData(karniSession* s, char const* payloadID, karnDomain domain, char const* key,
                              char const* value) {
    KARN_STORE(s);
    KARN_REQUIRE(payloadID);
    KARN_REQUIRE(key);
    if (value == nullptr) return karnRemovePayloadData(s, payloadID, domain, key);
    return store->queryNR(
        "INSERT OR REPLACE INTO payload_data (payloadID, domain, key, value) VALUES ('%q', %d, '%q', '%q')", payloadID,
        domain, key, value);
}

karnStatus karnGetPayloadData(karniSession* s, char const* payloadID, karnDomain domain, char const* key,
                              char const** value) {
    KARN_STORE(s);
    KARN_REQUIRE(payloadID);
    KARN_REQUIRE(key);
    KARN_REQUIRE(value);
    return store->querySingle(value,
                              "SELECT value FROM payload_data WHERE payloadID = '%q' AND domain = %d AND key = '%q'",
                              payloadID, domain, key);
}

karnStatus karnGetPayloadDataKeys(karniSession* s, char const* payloadID, karnDomain domain, char const*** keys) {
    KARN_STORE(s);
    KARN_REQUIRE(payloadID);
    KARN_REQUIRE(keys);
    return store->queryList(keys, "SELECT key FROM payload_data WHERE payloadID = '%q' AND domain = %d", payloadID,
                            domain);
}

karnStatus karnGetPayloadDataKeysAndValues(karniSession* s, char const* payloadID, karnDomain domain,
                                           char const*** pairs) {
    KARN_STORE(s);
    KARN_REQUIRE(payloadID);
    KARN_REQUIRE(pairs);
    return store->queryList(pairs, "SELECT key,value FROM payload_data WHERE payloadID = '%q' AND domain = %d",
                            payloadID, domain);
}

karnStatus karnRemovePayloadData(karniSession* s, char const* payloadID, karnDomain domain, char const* key) {
    KARN_STORE(s);
    KARN_REQUIRE(payloadID);
    KARN_REQUIRE(key);
    return store->queryNR("DELETE FROM payload_data WHERE payloadID = '%q' AND domain = %d AND key = '%q'",
                          payloadID, domain, key);
}

karnStatus karnRemovePayloadDomainData(karniSession* s, char const* payloadID, karnDomain domain) {
    KARN_STORE(s);
    KARN_REQUIRE(payloadID);
    return store->queryNR("DELETE FROM payload_data WHERE payloadID = '%q' AND domain = %d", payloadID, domain);
}

// ---- Domain data

karnStatus rqdOpenSession(karniSession** s) { return karniOpenStore(s, "rqd.db", gRqdSchemas); }

karnStatus rqdCloseSession(karniSession* s) { return karniCloseStore(s); }

karnStatus rqdGetDomainDataSubdomains(karniSession* s, karnDomain domain, char const*** subdomains) {
    KARN_STORE(s);
    KARN_REQUIRE(subdomains);
    return store->queryList(
        subdomains, "SELECT DISTINCT subdomain FROM rqd_domain_data WHERE domain = %d ORDER BY subdomain", domain);
}

karnStatus rqdGetDomainDataKeys(karniSession* s, karnDomain domain, char const* subdomain, char const*** keys) {
    KARN_STORE(s);
    KARN_REQUIRE(subdomain);
    KARN_REQUIRE(keys);
    return store->queryList(keys,
                            "SELECT key FROM rqd_domain_data WHERE domain = %d AND subdomain = '%q' ORDER BY key",
                            domain, subdomain);
}

karnStatus rqdGetDomainData(karniSession* s, karnDomain domain, char const* subdomain, char const* key,
                            char const** value) {
    KARN_STORE(s);
    KARN_REQUIRE(subdomain);
    KARN_REQUIRE(key);
    KARN_REQUIRE(value);
    return store->querySingle(
        value, "SELECT value FROM rqd_domain_data WHERE domain = %d AND subdomain = '%q' AND key = '%q'", domain,
        subdomain, key);
}

karnStatus rqdSetDomainData(karniSession* s, karnDomain domain, char const* subdomain, char const* key,
                            char const* value) {
    KARN_STORE(s);
    KARN_REQUIRE(subdomain);
    KARN_REQUIRE(key);
    if (value == nullptr) return rqdRemoveDomainData(s, domain, subdomain, key);
    return store->queryNR(
        "INSERT OR REPLACE INTO rqd_domain_data (domain, subdomain, key, value) VALUES (%d, '%q', '%q', '%q')",
        domain, subdomain, key, value);
}

karnStatus rqdRemoveDomainData(karniSession* s, karnDomain domain, char const* subdomain, char const* key) {
    KARN_STORE(s);
    KARN_REQUIRE(subdomain);
    KARN_REQUIRE(key);
    return store->queryNR("DELETE FROM rqd_domain_data WHERE domain = %d AND subdomain = '%q' AND key = '%q'",
                          domain, subdomain, key);
}

}  // extern "C"
