#include "installer/foundation/KARNQueryUtilities.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "installer/foundation/TestPeers.h"
#include "platform/testing/temp_root.h"

namespace {

using Q = KARNQueryUtilities;
using Codes = std::set<std::string>;
using PayloadOperationConstants::kInstall;
using PayloadOperationConstants::kRemove;

struct RecordingLog : LogAppender {
    std::vector<std::string> lines;
    using LogAppender::AppendToLog;
    void AppendToLog(LogLevel level, std::string const& text) override {
        lines.push_back(std::to_string(int(level)) + " " + text);
    }
};

// A payload database of its own in a private system root for each test.
class PackageManagementTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::make_unique<velmor::testing::TempDir>();
        saved = std::getenv("VELMOR_SYSTEM_ROOT");
        ::setenv("VELMOR_SYSTEM_ROOT", root->path().c_str(), 1);
        if (::geteuid() != 0) std::filesystem::create_directories(dbFile());
        if (::geteuid() != 0) std::filesystem::remove(dbFile());
        ASSERT_EQ(karnOpenSession(&s), 0);
    }
    void TearDown() override {
        if (s) karnCloseSession(s);
        ::setenv("VELMOR_SYSTEM_ROOT", saved.c_str(), 1);
    }
    std::string dbFile() const { return root->path() + "/var/lib/Velmor/karn/karn.db"; }

    // The installer's steps for one payload of a session: the collection, then the payload.
    bool install(const std::string& collection, const std::string& code, Codes upgrades = {}, Codes conflicts = {},
                 const std::string& driver = "") {
        if (!driver.empty() || !collectionExists(collection)) {
            Q::PackageManagementData collectionRecord(collection, kInstall);
            collectionRecord.collectionPayloadCode = driver;
            EXPECT_TRUE(Q::DoKARNPackageManagementOperations(s, collectionRecord, result));
            EXPECT_EQ(result.status, 0);
        }
        Q::PackageManagementData record(collection, code, kInstall);
        record.productFamily = "family";
        record.productName = code + " name";
        record.version = "1.0";
        record.signature = "sig";
        record.upgrades = upgrades;
        record.conflicts = conflicts;
        return Q::DoKARNPackageManagementOperations(s, record, result);
    }
    bool remove(const std::string& collection, const std::string& code) {
        Q::PackageManagementData record(collection, code, kRemove);
        return Q::DoKARNPackageManagementOperations(s, record, result);
    }
    Codes installedIn(const std::string& collection) {
        char const** ids = nullptr;
        Codes codes;
        if (karnGetCollectionPayloads(s, 2, collection.c_str(), &ids) == 0)
            for (char const** p = ids; *p; ++p) codes.insert(*p);
        return codes;
    }
    bool exists(const std::string& code) {
        karnPayloadInfo info{};
        return karnGetPayload(s, code.c_str(), &info) == 0;
    }
    bool collectionExists(const std::string& collection) {
        karnCollectionInfo info{};
        return karnGetCollection(s, collection.c_str(), &info) == 0;
    }

    std::unique_ptr<velmor::testing::TempDir> root;
    std::string saved;
    karniSession* s = nullptr;
    Q::PackageManagementOperationResult result;
};

TEST_F(PackageManagementTest, EffectiveCodeWithoutUpgradesIsTheCodeItself) {
    std::string effective = "x";
    EXPECT_TRUE(Q::GetEffectiveVelmorCodeFromOriginal(s, "{A}", effective));
    EXPECT_EQ(effective, "{A}");
    EXPECT_FALSE(Q::GetEffectiveVelmorCodeFromOriginal(s, "", effective));
    std::map<std::string, std::string> upgrades{{"stale", "entry"}};
    EXPECT_TRUE(Q::GetUpgradedPayloadsMap(s, upgrades));
    EXPECT_TRUE(upgrades.empty());
}

TEST_F(PackageManagementTest, InstallRecordsAndMarksInstalledOnceEvenWithEmptyTexts) {
    ASSERT_TRUE(install("S1", "{A}"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(installedIn("S1"), Codes{"{A}"});
    // Again: already installed there, nothing changes.
    ASSERT_TRUE(install("S1", "{A}"));
    EXPECT_EQ(result.status, 0);

    Q::PackageManagementData bare("S1", "{B}", kInstall);  // no family, name, version or signature
    EXPECT_TRUE(Q::DoKARNPackageManagementOperations(s, bare, result));
    EXPECT_EQ(installedIn("S1"), (Codes{"{A}", "{B}"}));
    karnPayloadInfo info{};
    ASSERT_EQ(karnGetPayload(s, "{B}", &info), 0);
    EXPECT_STREQ(info.productName, "");
}

TEST_F(PackageManagementTest, NewPackageDissolvesTheCollectionWhoseDriverItUpgrades) {
    ASSERT_TRUE(install("Old", "{Driver1}", {}, {}, "{Driver1}"));
    ASSERT_TRUE(install("Old", "{Part1}"));
    ASSERT_TRUE(install("Other", "{Shared}"));
    ASSERT_TRUE(install("Old", "{Shared}"));
    ASSERT_EQ(installedIn("Old"), (Codes{"{Driver1}", "{Part1}", "{Shared}"}));

    ASSERT_TRUE(install("New", "{Driver2}", {"{Driver1}"}, {}, "{Driver2}"));
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(collectionExists("Old"));
    EXPECT_EQ(installedIn("New"), Codes{"{Driver2}"});
    EXPECT_FALSE(exists("{Driver1}"));
    EXPECT_FALSE(exists("{Part1}"));
    // Still installed by another collection, so it stays.
    EXPECT_TRUE(exists("{Shared}"));
    EXPECT_EQ(installedIn("Other"), Codes{"{Shared}"});
}

TEST_F(PackageManagementTest, InstallingADriverThatAnInstalledPayloadUpgradesIsAConflict) {
    ASSERT_TRUE(install("S1", "{Newer}", {"{Driver}"}));
    EXPECT_FALSE(install("S2", "{Driver}", {}, {}, "{Driver}"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.conflicts, Codes{"{Newer}"});
    EXPECT_TRUE(installedIn("S2").empty());
    RecordingLog log;
    KARNLoggingUtilities::LogKARNResult(log, result);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"5 KARN package manipulation result", "5 KARN return code: 0",
                                                   "5 Session VelmorCode: ", "5 Conflicts: 1", "5 \t{Newer}",
                                                   "5 Upgraded: 0", "5 Corrupted: 0"}));
}

TEST_F(PackageManagementTest, DeclaredConflictsWithInstalledPayloadsAreReported) {
    ASSERT_TRUE(install("S1", "{A}"));
    EXPECT_FALSE(install("S2", "{B}", {}, {"{A}"}));
    EXPECT_EQ(result.conflicts, Codes{"{A}"});
    EXPECT_TRUE(installedIn("S2").empty());
}

TEST_F(PackageManagementTest, UpgradeSupersedesAndCountsAsInstalledWhereTheOriginalWas) {
    ASSERT_TRUE(install("S1", "{V1}"));
    ASSERT_TRUE(install("S2", "{V2}", {"{V1}"}));
    std::string effective;
    ASSERT_TRUE(Q::GetEffectiveVelmorCodeFromOriginal(s, "{V1}", effective));
    EXPECT_EQ(effective, "{V2}");
    Codes collections;
    ASSERT_TRUE(Q::GetInstallingCollectionsFromVelmorCode(s, "{V2}", collections));
    EXPECT_EQ(collections, (Codes{"S1", "S2"}));
    // S1 holds the original that {V2} superseded: installing {V1} there again changes nothing.
    ASSERT_TRUE(install("S1", "{V1}"));
    EXPECT_EQ(result.status, 0);
    std::string sessionCode;
    ASSERT_TRUE(Q::GetSessionVelmorCodeFromEffective(s, "S1", "{V2}", sessionCode));
    EXPECT_EQ(sessionCode, "{V1}");
    Codes effectiveCodes;
    ASSERT_TRUE(Q::GetSessionEffectiveVelmorCodes(s, 2, "S1", effectiveCodes));
    EXPECT_EQ(effectiveCodes, Codes{"{V2}"});
}

TEST_F(PackageManagementTest, RemovingFromOneOfTwoCollectionsKeepsTheRecord) {
    ASSERT_TRUE(install("S1", "{A}"));
    ASSERT_TRUE(install("S2", "{A}"));
    ASSERT_TRUE(remove("S1", "{A}"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.sessionCode, "{A}");
    EXPECT_TRUE(installedIn("S1").empty());
    EXPECT_TRUE(exists("{A}"));
    ASSERT_TRUE(remove("S2", "{A}"));
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(exists("{A}"));
}

TEST_F(PackageManagementTest, RemovingACollectionWithInstalledPayloadsReportsTheFailure) {
    ASSERT_TRUE(install("S1", "{A}"));
    ASSERT_TRUE(install("S1", "{B}"));
    ASSERT_TRUE(remove("S1", "{B}"));
    Q::PackageManagementData record("S1", kRemove);
    EXPECT_TRUE(Q::DoKARNPackageManagementOperations(s, record, result));
    EXPECT_EQ(result.status, 6);
    EXPECT_EQ(result.corrupted, Codes{"{A}"});
    EXPECT_TRUE(collectionExists("S1"));
    EXPECT_TRUE(exists("{A}"));
    EXPECT_FALSE(exists("{B}"));  // removed from its only collection

    ASSERT_TRUE(remove("S1", "{A}"));
    EXPECT_TRUE(Q::DoKARNPackageManagementOperations(s, record, result));
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(collectionExists("S1"));
}

TEST_F(PackageManagementTest, FailedListingOfUpgradersIsAFailure) {
    ASSERT_TRUE(install("S1", "{A}"));
    ASSERT_EQ(karnCloseSession(s), 0);
    s = nullptr;
    // Damage the database with the real shell: the constraint table goes away.
    int code = -1;
    testpeers::run({"/usr/bin/sqlite3", dbFile()}, "DROP TABLE trell_payload_constraint;\n", &code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(karnOpenSession(&s), 0);
    Codes upgraders{"stale"};
    Q::PackageManagementData record("S2", "{B}", kInstall);
    EXPECT_FALSE(Q::GetAllInstalledPayloadsThatUpgradePackage(s, record, upgraders));
    EXPECT_TRUE(upgraders.empty());
}

TEST_F(PackageManagementTest, LogsTheResultLineByLine) {
    Q::PackageManagementOperationResult r;
    r.status = 16;
    r.sessionCode = "{S}";
    r.conflicts = {"{B}", "{A}"};
    r.corrupted = {"{C}"};
    RecordingLog log;
    KARNLoggingUtilities::LogKARNResult(log, r);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"5 KARN package manipulation result", "5 KARN return code: 16",
                                                   "5 Session VelmorCode: {S}", "5 Conflicts: 2", "5 \t{A}",
                                                   "5 \t{B}", "5 Upgraded: 0", "5 Corrupted: 1", "5 \t{C}"}));
    r.Clear();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.conflicts.empty() && r.corrupted.empty() && r.sessionCode.empty());
}

}  // namespace
