#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "installer/foundation/karn/KARNSessionPtr.h"
#include "installer/foundation/karn/karn.h"
#include "installer/foundation/karn/karn_test_support.h"

namespace {

using karntest::Texts;
using karntest::texts;

class KarnSessionTest : public karntest::KarnRootTest {
protected:
    void SetUp() override {
        KarnRootTest::SetUp();
        provideFolderUnlessRoot();
        ASSERT_EQ(karnOpenSession(&s), 0);
    }
    void TearDown() override {
        if (s) karnCloseSession(s);
        s = nullptr;
        KarnRootTest::TearDown();
    }
    void reopen() {
        ASSERT_EQ(karnCloseSession(s), 0);
        s = nullptr;
        ASSERT_EQ(karnOpenSession(&s), 0);
    }
    // A collection with a payload of its own, linked in state 0.
    void addPayload(const char* collection, const char* payload, char const** conflicts = nullptr,
                    char const** upgrades = nullptr) {
        karnCollectionInfo info{};
        if (karnGetCollection(s, collection, &info) == 8) {
            ASSERT_EQ(karnAddCollection(s, collection, ""), 0);
        }
        ASSERT_EQ(karnAddPayload(s, collection, payload, "family", "name", "1.0", "sig", conflicts, upgrades), 0);
    }
    Texts collectionPayloads(const char* collection, karnInstallState state) {
        char const** ids = nullptr;
        karnGetCollectionPayloads(s, state, collection, &ids);
        return texts(ids);
    }
    Texts upgradePairs() {
        char const** pairs = nullptr;
        karnGetUpgradedPayloadsKeysAndValues(s, &pairs);
        return texts(pairs);
    }
    karnInstallState stateOf(const char* collection, const char* payload) {
        karnInstallState state = -1;
        karnGetInstallState(s, collection, payload, &state);
        return state;
    }
    bool payloadExists(const char* payload) {
        karnPayloadInfo info{};
        return karnGetPayload(s, payload, &info) == 0;
    }

    karniSession* s = nullptr;
};

// ---- collections

TEST_F(KarnSessionTest, AddCollectionAgainKeepsInstallTimeAndReplacesDriver) {
    ASSERT_EQ(karnAddCollection(s, "c", "p1"), 0);
    reopen();
    karntest::sqlite(dbFile(), "UPDATE trell_collection SET tsInstalled = 100, tsModified = 100;");
    ASSERT_EQ(karnAddCollection(s, "c", "p2"), 0);
    karnCollectionInfo info{};
    ASSERT_EQ(karnGetCollection(s, "c", &info), 0);
    EXPECT_STREQ(info.collectionID, "c");
    EXPECT_STREQ(info.collectionPayloadID, "p2");
    EXPECT_EQ(info.tsInstalled, 100);
    EXPECT_GT(info.tsModified, 100);
    EXPECT_EQ(karnGetCollection(s, "other", &info), 8);
}

TEST_F(KarnSessionTest, CollectionsAndTheirPayloadsByState) {
    char const** ids = nullptr;
    EXPECT_EQ(karnGetCollections(s, &ids), 8);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids[0], nullptr);
    addPayload("c1", "a");
    addPayload("c1", "b");
    addPayload("c2", "b");
    ASSERT_EQ(karnSetInstallState(s, "c1", "b", 2), 0);
    ASSERT_EQ(karnGetCollections(s, &ids), 0);
    EXPECT_EQ(texts(ids), (Texts{"c1", "c2"}));
    Texts any = collectionPayloads("c1", 4);
    std::sort(any.begin(), any.end());
    EXPECT_EQ(any, (Texts{"a", "b"}));
    EXPECT_EQ(collectionPayloads("c1", 0), Texts{"a"});
    EXPECT_EQ(collectionPayloads("c1", 2), Texts{"b"});
    EXPECT_EQ(karnGetCollectionPayloads(s, 1, "c1", &ids), 8);
    EXPECT_EQ(karnGetCollectionPayloads(s, 5, "c1", &ids), 10);
    EXPECT_EQ(karnGetCollectionPayloads(s, -1, "c1", &ids), 10);
    EXPECT_EQ(karnGetPayloadCollections(s, 4, "b", &ids), 0);
    Texts collections = texts(ids);
    std::sort(collections.begin(), collections.end());
    EXPECT_EQ(collections, (Texts{"c1", "c2"}));
    EXPECT_EQ(karnGetPayloadCollections(s, 2, "b", &ids), 0);
    EXPECT_EQ(texts(ids), Texts{"c1"});
    EXPECT_EQ(karnGetPayloadCollections(s, 9, "b", &ids), 10);
}

TEST_F(KarnSessionTest, RemoveCollectionTakesItsOwnPayloadsButKeepsUpgrades) {
    addPayload("c", "own");
    addPayload("c", "shared");
    addPayload("other", "shared");
    addPayload("c", "newer");
    addPayload("other", "older");
    ASSERT_EQ(karnSetCollectionData(s, "c", 0, "k", "v"), 0);
    ASSERT_EQ(karnSetPayloadData(s, "own", 0, "k", "v"), 0);
    // "newer" superseded "older": it must survive the removal of its only collection.
    ASSERT_EQ(karnAddPayloadConstraint(s, "newer", 1, "older"), 0);
    ASSERT_EQ(karnSetInstallState(s, "other", "older", 2), 0);
    ASSERT_EQ(karnSetInstallState(s, "c", "newer", 2), 0);
    ASSERT_EQ(upgradePairs(), (Texts{"older", "newer"}));
    ASSERT_EQ(karnSetInstallState(s, "c", "newer", 0), 0);

    ASSERT_EQ(karnRemoveCollection(s, "c"), 0);
    karnCollectionInfo info{};
    EXPECT_EQ(karnGetCollection(s, "c", &info), 8);
    EXPECT_FALSE(payloadExists("own"));
    EXPECT_TRUE(payloadExists("shared"));
    EXPECT_TRUE(payloadExists("newer"));
    char const* value = nullptr;
    EXPECT_EQ(karnGetCollectionData(s, "c", 0, "k", &value), 8);
    EXPECT_EQ(karnGetPayloadData(s, "own", 0, "k", &value), 8);
    char const** ids = nullptr;
    EXPECT_EQ(karnGetPayloadCollections(s, 4, "shared", &ids), 0);
    EXPECT_EQ(texts(ids), Texts{"other"});
}

TEST_F(KarnSessionTest, RemoveCollectionWithInstalledLinkFailsAndKeepsEverything) {
    addPayload("c", "p");
    addPayload("c", "q");
    ASSERT_EQ(karnSetInstallState(s, "c", "q", 2), 0);
    ASSERT_EQ(karnSessionCommit(s), 0);
    EXPECT_EQ(karnRemoveCollection(s, "c"), 6);
    // "p" came before the refusal; a caller that commits anyway must not lose it.
    ASSERT_EQ(karnSessionCommit(s), 0);
    EXPECT_TRUE(payloadExists("p"));
    EXPECT_TRUE(payloadExists("q"));
    EXPECT_EQ(stateOf("c", "p"), 0);
    EXPECT_EQ(stateOf("c", "q"), 2);
    // Work done earlier in the session survives the failed call.
    ASSERT_EQ(karnSetCollectionData(s, "c", 0, "earlier", "kept"), 0);
    EXPECT_EQ(karnRemoveCollection(s, "c"), 6);
    char const* value = nullptr;
    EXPECT_EQ(karnGetCollectionData(s, "c", 0, "earlier", &value), 0);
    EXPECT_STREQ(value, "kept");
}

// ---- payloads

TEST_F(KarnSessionTest, AddPayloadAgainRewritesRowAddsConstraintsKeepsLink) {
    char const* conflictsA[] = {"x", nullptr};
    addPayload("c", "p", conflictsA);
    ASSERT_EQ(karnSetInstallState(s, "c", "p", 2), 0);
    reopen();
    karntest::sqlite(dbFile(), "UPDATE trell_collection_payload SET tsInstalled = 100;");
    char const* conflictsB[] = {"y", nullptr};
    char const* upgrades[] = {"old", nullptr};
    ASSERT_EQ(karnAddPayload(s, "c", "p", "fam2", "name2", "2.0", "sig2", conflictsB, upgrades), 0);
    karnPayloadInfo info{};
    ASSERT_EQ(karnGetPayload(s, "p", &info), 0);
    EXPECT_STREQ(info.payloadID, "p");
    EXPECT_STREQ(info.productFamily, "fam2");
    EXPECT_STREQ(info.productName, "name2");
    EXPECT_STREQ(info.version, "2.0");
    EXPECT_STREQ(info.signature, "sig2");
    char const** ids = nullptr;
    ASSERT_EQ(karnGetPayloadConstraint(s, "p", 0, &ids), 0);
    Texts conflicts = texts(ids);
    std::sort(conflicts.begin(), conflicts.end());
    EXPECT_EQ(conflicts, (Texts{"x", "y"}));
    ASSERT_EQ(karnGetPayloadConstraint(s, "p", 1, &ids), 0);
    EXPECT_EQ(texts(ids), Texts{"old"});
    EXPECT_EQ(karnGetPayloadConstraint(s, "p", 2, &ids), 8);
    EXPECT_EQ(karnGetPayloadConstraint(s, "p", 3, &ids), 10);
    EXPECT_EQ(stateOf("c", "p"), 2);
    reopen();
    EXPECT_EQ(karntest::sqlite(dbFile(), "SELECT tsInstalled FROM trell_collection_payload;"), "100\n");
}

TEST_F(KarnSessionTest, AddPayloadAcceptsEmptyTextsAndRefusesUnknownCollection) {
    ASSERT_EQ(karnAddCollection(s, "c", ""), 0);
    EXPECT_EQ(karnAddPayload(s, "c", "p", "", "", "", "", nullptr, nullptr), 0);
    EXPECT_EQ(karnAddPayload(s, "nowhere", "q", "f", "n", "v", "s", nullptr, nullptr), 6);
    EXPECT_FALSE(payloadExists("q"));
    // A refused link leaves an existing payload row as it was.
    EXPECT_EQ(karnAddPayload(s, "nowhere", "p", "f", "n", "v", "s", nullptr, nullptr), 6);
    karnPayloadInfo info{};
    ASSERT_EQ(karnGetPayload(s, "p", &info), 0);
    EXPECT_STREQ(info.productFamily, "");
}

TEST_F(KarnSessionTest, GetPayloadsListsLinkedPayloadsOnceInInstallOrder) {
    char const** ids = nullptr;
    EXPECT_EQ(karnGetPayloads(s, 4, &ids), 8);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(ids[0], nullptr);
    EXPECT_EQ(karnGetPayloads(s, 5, &ids), 10);
    addPayload("c1", "first");
    addPayload("c2", "first");
    addPayload("c1", "second");
    ASSERT_EQ(karnAddPayloadConstraint(s, "first", 2, "second"), 0);
    reopen();
    karntest::sqlite(dbFile(), "UPDATE trell_collection_payload SET tsInstalled = 1 WHERE payloadID = 'first';"
                               "INSERT INTO trell_payload VALUES ('loose', 'f', 'n', 'v', 's');");
    ASSERT_EQ(karnGetPayloads(s, 4, &ids), 0);
    EXPECT_EQ(texts(ids), (Texts{"first", "second"}));
    ASSERT_EQ(karnGetPayloads(s, 0, &ids), 0);
    EXPECT_EQ(texts(ids), (Texts{"first", "second"}));
    EXPECT_EQ(karnGetPayloads(s, 2, &ids), 8);
    EXPECT_TRUE(payloadExists("loose"));
}

TEST_F(KarnSessionTest, InstallStateOnlyTakesZeroOrTwo) {
    addPayload("c", "p");
    for (karnInstallState bad : {1, 3, 4, -1}) EXPECT_EQ(karnSetInstallState(s, "c", "p", bad), 10) << bad;
    EXPECT_EQ(stateOf("c", "p"), 0);
    karnInstallState state = 7;
    EXPECT_EQ(karnGetInstallState(s, "c", "none", &state), 8);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(karnSetInstallState(s, "c", "unknown", 0), 6);
}

struct ConflictCase {
    const char* name;
    bool declaredByX;     // X lists the other payload as a conflict, else the other lists X
    bool otherInstalled;  // the other payload is marked installed
    karnStatus expected;
};

TEST_F(KarnSessionTest, ConflictsWithInstalledPayloadsBlockInstalling) {
    const ConflictCase cases[] = {
        {"installed payload declares conflict with X", false, true, 16},
        {"X declares conflict with installed payload", true, true, 16},
        {"recorded conflicting payload does not block", false, false, 0},
        {"recorded payload X conflicts with does not block", true, false, 0},
    };
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(c.name);
        char const* withOther[] = {"other", nullptr};
        char const* withX[] = {"X", nullptr};
        addPayload("c", "other", c.declaredByX ? nullptr : withX);
        addPayload("c", "X", c.declaredByX ? withOther : nullptr);
        if (c.otherInstalled) {
            ASSERT_EQ(karnSetInstallState(s, "c", "other", 2), 0);
        }
        EXPECT_EQ(karnSetInstallState(s, "c", "X", 2), c.expected);
        EXPECT_EQ(stateOf("c", "X"), c.expected == 0 ? 2 : 0);
        // State 0 is written without any checks.
        EXPECT_EQ(karnSetInstallState(s, "c", "X", 0), 0);
        ASSERT_EQ(karnSetInstallState(s, "c", "other", 0), 0);
        ASSERT_EQ(karnRemovePayload(s, "X"), 0);
        ASSERT_EQ(karnRemovePayload(s, "other"), 0);
    }
}

TEST_F(KarnSessionTest, DriverPayloadSupersededByInstalledUpgradeGives17) {
    char const* upgradesX[] = {"X", nullptr};
    addPayload("c", "X");
    addPayload("d", "P", nullptr, upgradesX);
    ASSERT_EQ(karnSetInstallState(s, "d", "P", 2), 0);

    // Without a driver code the read fails, and that status is the result.
    EXPECT_EQ(karnSetInstallState(s, "c", "X", 2), 8);
    ASSERT_EQ(karnSetCollectionData(s, "c", 5, "driverVelmorCode", "X"), 0);
    EXPECT_EQ(karnSetInstallState(s, "c", "X", 2), 17);
    EXPECT_EQ(stateOf("c", "X"), 0);
    EXPECT_EQ(upgradePairs(), Texts{});

    // Another driver: X is recorded as superseded by P.
    ASSERT_EQ(karnSetCollectionData(s, "c", 5, "driverVelmorCode", "Z"), 0);
    EXPECT_EQ(karnSetInstallState(s, "c", "X", 2), 0);
    EXPECT_EQ(upgradePairs(), (Texts{"X", "P"}));
}

TEST_F(KarnSessionTest, InstallingAnUpgradeSupersedesAndRepointsOlderRecords) {
    char const* upgradesQ[] = {"Q", nullptr};
    char const* upgradesO[] = {"O", nullptr};
    addPayload("c", "O");
    addPayload("c", "Q", nullptr, upgradesO);
    ASSERT_EQ(karnSetInstallState(s, "c", "O", 2), 0);
    ASSERT_EQ(karnSetInstallState(s, "c", "Q", 2), 0);
    ASSERT_EQ(upgradePairs(), (Texts{"O", "Q"}));
    ASSERT_EQ(karnSetPayloadData(s, "Q", 0, "k", "v"), 0);
    ASSERT_EQ(karnSetPayloadData(s, "Q", 3, "k2", "v2"), 0);

    addPayload("c", "X", nullptr, upgradesQ);
    ASSERT_EQ(karnSetInstallState(s, "c", "X", 2), 0);
    Texts pairs = upgradePairs();
    EXPECT_EQ(pairs, (Texts{"O", "X", "Q", "X"}));
    char const** keys = nullptr;
    EXPECT_EQ(karnGetPayloadDataKeys(s, "Q", 0, &keys), 8);
    EXPECT_EQ(karnGetPayloadDataKeys(s, "Q", 3, &keys), 8);

    // Removing X takes every original it superseded with it.
    ASSERT_EQ(karnSetInstallState(s, "c", "X", 0), 0);
    ASSERT_EQ(karnSetInstallState(s, "c", "Q", 0), 0);
    ASSERT_EQ(karnSetInstallState(s, "c", "O", 0), 0);
    ASSERT_EQ(karnRemovePayload(s, "X"), 0);
    EXPECT_FALSE(payloadExists("X"));
    EXPECT_FALSE(payloadExists("Q"));
    EXPECT_FALSE(payloadExists("O"));
    EXPECT_EQ(upgradePairs(), Texts{});
}

TEST_F(KarnSessionTest, RemovePayloadConstraintOneOrAllOfAType) {
    addPayload("c", "p");
    for (const char* b : {"a", "b", "c"}) ASSERT_EQ(karnAddPayloadConstraint(s, "p", 2, b), 0);
    ASSERT_EQ(karnAddPayloadConstraint(s, "p", 0, "a"), 0);
    ASSERT_EQ(karnRemovePayloadConstraint(s, "p", 2, "b"), 0);
    char const** ids = nullptr;
    ASSERT_EQ(karnGetPayloadConstraint(s, "p", 2, &ids), 0);
    EXPECT_EQ(texts(ids), (Texts{"a", "c"}));
    ASSERT_EQ(karnRemovePayloadConstraint(s, "p", 2, nullptr), 0);
    EXPECT_EQ(karnGetPayloadConstraint(s, "p", 2, &ids), 8);
    EXPECT_EQ(karnGetPayloadConstraint(s, "p", 0, &ids), 0);
    EXPECT_EQ(karnAddPayloadConstraint(s, "unknown", 0, "a"), 6);
}

// ---- data: the collection and payload functions are twins

struct DataFunctions {
    const char* name;
    karnStatus (*set)(karniSession*, char const*, karnDomain, char const*, char const*);
    karnStatus (*get)(karniSession*, char const*, karnDomain, char const*, char const**);
    karnStatus (*keys)(karniSession*, char const*, karnDomain, char const***);
    karnStatus (*pairs)(karniSession*, char const*, karnDomain, char const***);
    karnStatus (*remove)(karniSession*, char const*, karnDomain, char const*);
    karnStatus (*removeDomain)(karniSession*, char const*, karnDomain);
};

const DataFunctions kData[] = {
    {"collection", karnSetCollectionData, karnGetCollectionData, karnGetCollectionDataKeys,
     karnGetCollectionDataKeysAndValues, karnRemoveCollectionData, karnRemoveCollectionDomainData},
    {"payload", karnSetPayloadData, karnGetPayloadData, karnGetPayloadDataKeys, karnGetPayloadDataKeysAndValues,
     karnRemovePayloadData, karnRemovePayloadDomainData},
};

TEST_F(KarnSessionTest, DataByDomainAndKey) {
    addPayload("owner", "owner");  // one text names both the collection and the payload
    for (const DataFunctions& f : kData) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.set(s, "unknown", 0, "k", "v"), 6);
        ASSERT_EQ(f.set(s, "owner", 0, "a", "1"), 0);
        ASSERT_EQ(f.set(s, "owner", 0, "b", "2"), 0);
        ASSERT_EQ(f.set(s, "owner", 7, "a", "other domain"), 0);
        ASSERT_EQ(f.set(s, "owner", 0, "a", "replaced"), 0);
        char const* value = nullptr;
        ASSERT_EQ(f.get(s, "owner", 0, "a", &value), 0);
        EXPECT_STREQ(value, "replaced");
        ASSERT_EQ(f.get(s, "owner", 7, "a", &value), 0);
        EXPECT_STREQ(value, "other domain");
        EXPECT_EQ(f.get(s, "owner", 1, "a", &value), 8);
        EXPECT_EQ(value, nullptr);
        char const** list = nullptr;
        ASSERT_EQ(f.keys(s, "owner", 0, &list), 0);
        Texts keys = texts(list);
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys, (Texts{"a", "b"}));
        ASSERT_EQ(f.pairs(s, "owner", 7, &list), 0);
        EXPECT_EQ(texts(list), (Texts{"a", "other domain"}));
        // A null value removes the key.
        ASSERT_EQ(f.set(s, "owner", 0, "b", nullptr), 0);
        EXPECT_EQ(f.get(s, "owner", 0, "b", &value), 8);
        ASSERT_EQ(f.remove(s, "owner", 0, "a"), 0);
        EXPECT_EQ(f.keys(s, "owner", 0, &list), 8);
        EXPECT_EQ(list[0], nullptr);
        ASSERT_EQ(f.removeDomain(s, "owner", 7), 0);
        EXPECT_EQ(f.pairs(s, "owner", 7, &list), 8);
    }
}

TEST_F(KarnSessionTest, TextsWithQuotesPercentsAndBackslashesRoundTrip) {
    const char* texts_[] = {"it's", "100%", "%s%d%q", "back\\slash", "'; DROP TABLE trell_payload; --",
                            "\"double\"", "mixed '%' \\ ''"};
    for (const char* t : texts_) {
        SCOPED_TRACE(t);
        ASSERT_EQ(karnAddCollection(s, t, t), 0);
        ASSERT_EQ(karnAddPayload(s, t, t, t, t, t, t, nullptr, nullptr), 0);
        ASSERT_EQ(karnSetCollectionData(s, t, 0, t, t), 0);
        ASSERT_EQ(karnSetPayloadData(s, t, 0, t, t), 0);
        ASSERT_EQ(karnAddPayloadConstraint(s, t, 2, t), 0);
        karnCollectionInfo c{};
        ASSERT_EQ(karnGetCollection(s, t, &c), 0);
        EXPECT_STREQ(c.collectionID, t);
        EXPECT_STREQ(c.collectionPayloadID, t);
        karnPayloadInfo p{};
        ASSERT_EQ(karnGetPayload(s, t, &p), 0);
        EXPECT_STREQ(p.signature, t);
        char const* value = nullptr;
        ASSERT_EQ(karnGetCollectionData(s, t, 0, t, &value), 0);
        EXPECT_STREQ(value, t);
        ASSERT_EQ(karnGetPayloadData(s, t, 0, t, &value), 0);
        EXPECT_STREQ(value, t);
        char const** ids = nullptr;
        ASSERT_EQ(karnGetCollectionPayloads(s, 0, t, &ids), 0);
        EXPECT_EQ(texts(ids), Texts{t});
        ASSERT_EQ(karnGetPayloadConstraint(s, t, 2, &ids), 0);
        EXPECT_EQ(texts(ids), Texts{t});
    }
    reopen();
    EXPECT_EQ(karntest::sqlite(dbFile(), "SELECT count(*) FROM trell_payload;"), "7\n");
    EXPECT_EQ(karntest::sqlite(dbFile(), "SELECT payloadID FROM trell_payload WHERE payloadID = 'mixed ''%'' \\ ''''';"),
              "mixed '%' \\ ''\n");
    for (const char* t : texts_) {
        ASSERT_EQ(karnRemoveCollection(s, t), 0) << t;
        EXPECT_FALSE(payloadExists(t)) << t;
    }
}

TEST_F(KarnSessionTest, NullArgumentsGive10) {
    char const** list = nullptr;
    char const* value = nullptr;
    karnCollectionInfo ci{};
    karnPayloadInfo pi{};
    karnInstallState st = 0;
    const std::pair<const char*, karnStatus> cases[] = {
        {"open", karnOpenSession(nullptr)},
        {"openNoCreate", karnOpenSessionNoCreate(nullptr)},
        {"commit", karnSessionCommit(nullptr)},
        {"rollback", karnSessionRollback(nullptr)},
        {"close", karnCloseSession(nullptr)},
        {"addCollection", karnAddCollection(s, "c", nullptr)},
        {"addCollection session", karnAddCollection(nullptr, "c", "p")},
        {"removeCollection", karnRemoveCollection(s, nullptr)},
        {"getCollections", karnGetCollections(s, nullptr)},
        {"getCollection", karnGetCollection(s, "c", nullptr)},
        {"getCollection id", karnGetCollection(s, nullptr, &ci)},
        {"getCollectionPayloads", karnGetCollectionPayloads(s, 0, nullptr, &list)},
        {"addPayload signature", karnAddPayload(s, "c", "p", "f", "n", "v", nullptr, nullptr, nullptr)},
        {"addPayload family", karnAddPayload(s, "c", "p", nullptr, "n", "v", "s", nullptr, nullptr)},
        {"removePayload", karnRemovePayload(s, nullptr)},
        {"getPayloads", karnGetPayloads(s, 0, nullptr)},
        {"getPayload", karnGetPayload(s, "p", nullptr)},
        {"getPayload id", karnGetPayload(s, nullptr, &pi)},
        {"getPayloadCollections", karnGetPayloadCollections(s, 0, "p", nullptr)},
        {"setInstallState", karnSetInstallState(s, nullptr, "p", 0)},
        {"getInstallState", karnGetInstallState(s, "c", "p", nullptr)},
        {"addConstraint", karnAddPayloadConstraint(s, "p", 0, nullptr)},
        {"removeConstraint", karnRemovePayloadConstraint(s, nullptr, 0, "b")},
        {"getConstraint", karnGetPayloadConstraint(s, "p", 0, nullptr)},
        {"upgraded", karnGetUpgradedPayloadsKeysAndValues(s, nullptr)},
        {"setCollectionData", karnSetCollectionData(s, "c", 0, nullptr, "v")},
        {"getCollectionData", karnGetCollectionData(s, "c", 0, "k", nullptr)},
        {"getCollectionDataKeys", karnGetCollectionDataKeys(s, nullptr, 0, &list)},
        {"getCollectionDataPairs", karnGetCollectionDataKeysAndValues(s, "c", 0, nullptr)},
        {"removeCollectionData", karnRemoveCollectionData(s, "c", 0, nullptr)},
        {"removeCollectionDomainData", karnRemoveCollectionDomainData(s, nullptr, 0)},
        {"setPayloadData", karnSetPayloadData(s, nullptr, 0, "k", "v")},
        {"getPayloadData", karnGetPayloadData(s, "p", 0, nullptr, &value)},
        {"getPayloadDataKeys", karnGetPayloadDataKeys(s, "p", 0, nullptr)},
        {"getPayloadDataPairs", karnGetPayloadDataKeysAndValues(s, nullptr, 0, &list)},
        {"removePayloadData", karnRemovePayloadData(s, "p", 0, nullptr)},
        {"removePayloadDomainData", karnRemovePayloadDomainData(s, nullptr, 0)},
    };
    for (auto [name, status] : cases) EXPECT_EQ(status, 10) << name;
    (void)st;
}

// ---- sessions

TEST_F(KarnSessionTest, CloseCommitsAndRollbackDiscards) {
    ASSERT_EQ(karnAddCollection(s, "kept", ""), 0);
    ASSERT_EQ(karnSessionCommit(s), 0);
    ASSERT_EQ(karnAddCollection(s, "discarded", ""), 0);
    ASSERT_EQ(karnSessionRollback(s), 0);
    ASSERT_EQ(karnAddCollection(s, "closed", ""), 0);
    ASSERT_EQ(karnCloseSession(s), 0);
    s = nullptr;
    EXPECT_EQ(karntest::sqlite(dbFile(), "SELECT collectionID FROM trell_collection ORDER BY collectionID;"),
              "closed\nkept\n");
}

TEST_F(KarnSessionTest, SecondProcessWaitsForTheBusyTimeoutThenGets14) {
    ASSERT_EQ(karnAddCollection(s, "first", ""), 0);  // holds the write lock until commit
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(report[0]);
        karniSession* other = nullptr;
        karnStatus opened = karnOpenSession(&other);
        auto start = std::chrono::steady_clock::now();
        karnStatus wrote = opened == 0 ? karnAddCollection(other, "second", "") : opened;
        long waited = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                 start)
                               .count());
        if (other) karnCloseSession(other);
        long message[2] = {long(wrote), waited};
        ssize_t n = ::write(report[1], message, sizeof message);
        ::_exit(n == sizeof message ? 0 : 1);
    }
    ::close(report[1]);
    long message[2] = {-1, -1};
    ASSERT_EQ(::read(report[0], message, sizeof message), ssize_t(sizeof message));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(message[0], 14);
    EXPECT_GE(message[1], 1900);

    ASSERT_EQ(karnCloseSession(s), 0);
    s = nullptr;
    EXPECT_EQ(karntest::sqlite(dbFile(), "SELECT collectionID FROM trell_collection;"), "first\n");
}

TEST_F(KarnSessionTest, CloseReportsACommitThatFailed) {
    ASSERT_EQ(karnAddCollection(s, "unsaved", ""), 0);
    // The shell holds a read lock for three seconds, longer than the busy timeout of the commit.
    std::string marker = root() + "/reading";
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        karntest::ProcessResult r = karntest::run(
            {"sqlite3", "-batch", dbFile()},
            "BEGIN;\nSELECT count(*) FROM trell_collection;\n.system touch " + marker + "\n.system sleep 3\nCOMMIT;\n");
        ::_exit(r.exitCode);
    }
    for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) ::usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(marker));
    EXPECT_EQ(karnCloseSession(s), 14);
    s = nullptr;
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(karntest::sqlite(dbFile(), "SELECT count(*) FROM trell_collection;"), "0\n");
}

TEST_F(KarnSessionTest, SessionPtrOpensOnceCommitsOnCloseAndRollsBackWhenDropped) {
    {
        KARNSessionPtr ptr;
        EXPECT_FALSE(ptr.IsOpen());
        EXPECT_FALSE(ptr.Commit());
        EXPECT_FALSE(ptr.Rollback());
        ptr.Close();  // closed: nothing happens
        ASSERT_TRUE(ptr.Open());
        karniSession* first = ptr.Session();
        EXPECT_FALSE(ptr.Open());
        EXPECT_EQ(ptr.Session(), first);
        ASSERT_EQ(karnAddCollection(ptr.Session(), "committed", ""), 0);
        ptr.Close();
        EXPECT_FALSE(ptr.IsOpen());
        EXPECT_EQ(ptr.Session(), nullptr);
        EXPECT_EQ(ptr.Status(), 0);
        ptr.Close();
    }
    {
        KARNSessionPtr ptr;
        ASSERT_TRUE(ptr.Open());
        ASSERT_EQ(karnAddCollection(ptr.Session(), "abandoned", ""), 0);
    }
    {
        KARNSessionPtr ptr;
        ASSERT_TRUE(ptr.Open());
        ASSERT_EQ(karnAddCollection(ptr.Session(), "rolled back", ""), 0);
        EXPECT_TRUE(ptr.Rollback());
        ASSERT_EQ(karnAddCollection(ptr.Session(), "after commit", ""), 0);
        EXPECT_TRUE(ptr.Commit());
    }
    ASSERT_EQ(karnCloseSession(s), 0);
    s = nullptr;
    EXPECT_EQ(karntest::sqlite(dbFile(), "SELECT collectionID FROM trell_collection ORDER BY collectionID;"),
              "after commit\ncommitted\n");
}

}  // namespace
