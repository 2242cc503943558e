#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "installer/foundation/karn/KarniDataStore.h"
#include "installer/foundation/karn/karn_test_support.h"

namespace {

using karntest::KarnRootTest;
using karntest::run;
using karntest::sqlite;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// ---- path helpers

struct AppendCase {
    std::string a, b;
    bool ok;
    std::string out;
};

TEST(KarniPathAppend, JoinsWithOneSlash) {
    const AppendCase cases[] = {
        {"/a/", "//b", true, "/a/b"},
        {"/a", "", true, "/a"},
        {"/a", "b", true, "/a/b"},
        {"/a", "b/c", true, "/a/b/c"},
        {"", "b", true, "/b"},
        {std::string(1000, 'x'), std::string(24, 'y'), true, std::string(1000, 'x') + "/" + std::string(24, 'y')},
        {std::string(1000, 'x'), std::string(25, 'y'), false, "unchanged"},
    };
    for (const AppendCase& c : cases) {
        std::string out = "unchanged";
        EXPECT_EQ(karniPathAppend(c.a, c.b, out), c.ok) << c.a.size() << "+" << c.b.size();
        EXPECT_EQ(out, c.out);
    }
}

TEST(KarniPathParent, IsDirname) {
    std::string parent;
    ASSERT_TRUE(karniPathParent("/a/b/c", parent));
    EXPECT_EQ(parent, "/a/b");
    ASSERT_TRUE(karniPathParent("/a", parent));
    EXPECT_EQ(parent, "/");
    ASSERT_TRUE(karniPathParent("name", parent));
    EXPECT_EQ(parent, ".");
}

TEST(KarniSQLiteErrorMap, MapsEveryFamily) {
    const std::pair<int, karnStatus> cases[] = {
        {SQLITE_OK, 0},        {SQLITE_ROW, 0},        {SQLITE_DONE, 0},       {SQLITE_PERM, 11},
        {SQLITE_READONLY, 11}, {SQLITE_CANTOPEN, 11},  {SQLITE_AUTH, 11},      {SQLITE_BUSY, 14},
        {SQLITE_NOMEM, 3},     {SQLITE_IOERR, 4},      {SQLITE_CORRUPT, 4},    {SQLITE_FULL, 4},
        {SQLITE_NOTADB, 4},    {SQLITE_NOTFOUND, 8},   {SQLITE_EMPTY, 8},      {SQLITE_CONSTRAINT, 6},
        {SQLITE_ERROR, 12},    {SQLITE_MISUSE, 12},    {SQLITE_LOCKED, 12},    {SQLITE_CONSTRAINT_TRIGGER, 6},
    };
    for (auto [code, status] : cases) EXPECT_EQ(karniSQLiteErrorMap(code), status) << code;
}

TEST(KarniLoadFileContents, ReadsWholeFile) {
    velmor::testing::TempDir dir;
    std::vector<unsigned char> bytes{1, 2, 3};
    writeFile(dir.file("empty"), "");
    ASSERT_TRUE(karniLoadFileContents(dir.file("empty"), bytes));
    EXPECT_TRUE(bytes.empty());
    writeFile(dir.file("text"), std::string("a\0b", 3));
    ASSERT_TRUE(karniLoadFileContents(dir.file("text"), bytes));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{'a', 0, 'b'}));
    EXPECT_FALSE(karniLoadFileContents(dir.file("missing"), bytes));
}

TEST(KarniCreatePath, CreatesMissingFoldersOrRefusesAFile) {
    if (!karntest::isRoot()) GTEST_SKIP() << "creating the folders needs root";
    velmor::testing::TempDir dir;
    EXPECT_EQ(karniCreatePath(dir.path() + "/a/b/c"), 0);
    EXPECT_TRUE(karniDirectoryExists(dir.path() + "/a/b/c"));
    EXPECT_EQ(statOf(dir.path() + "/a/b").st_mode & 07777, 0775u);
    EXPECT_EQ(karniCreatePath(dir.path() + "/a/b"), 0);
    writeFile(dir.file("file"), "x");
    EXPECT_EQ(karniCreatePath(dir.file("file")), 4);
    EXPECT_EQ(karniCreatePath(dir.file("file") + "/below"), 4);
    EXPECT_EQ(karniCreateDirectory(dir.path() + "/" + std::string(300, 'n')), 10);
}

// ---- opening and the schema

class KarnOpenTest : public KarnRootTest {};

TEST_F(KarnOpenTest, CreatesFolderFileAndSchemaVersionOneAsRoot) {
    if (!karntest::isRoot()) GTEST_SKIP() << "creating the database folder needs root";
    ASSERT_FALSE(std::filesystem::exists(root() + "/var"));
    karniSession* s = nullptr;
    ASSERT_EQ(karnOpenSession(&s), 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(karnCloseSession(s), 0);

    EXPECT_EQ(sqlite(dbFile(), "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'trigger') "
                               "ORDER BY rowid;"),
              "table|rqd_meta\n"
              "table|trell_payload\n"
              "table|trell_collection\n"
              "table|trell_collection_payload\n"
              "table|trell_payload_constraint\n"
              "table|collection_data\n"
              "table|payload_data\n"
              "table|upgraded_payloads\n"
              "trigger|ctd_trell_payload\n"
              "trigger|cti_collection_data\n"
              "trigger|ctu_collection_data\n"
              "trigger|cti_payload_data\n"
              "trigger|ctu_payload_data\n"
              "trigger|ctd_trell_collection\n"
              "trigger|cti_trell_collection_payload\n"
              "trigger|ctu_trell_collection_payload\n"
              "trigger|ctd_trell_collection_payload\n"
              "trigger|cti_trell_payload_constraint\n"
              "trigger|ctu_trell_payload_constraint\n");
    EXPECT_EQ(sqlite(dbFile(), "SELECT key, value FROM rqd_meta ORDER BY key;"),
              "schema_compatibility_version|1\nschema_version|1\n");
    EXPECT_EQ(sqlite(dbFile(), "PRAGMA foreign_keys;"), "0\n");

    struct stat folder = statOf(dbFolder()), file = statOf(dbFile());
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 07777, 0755u);
    EXPECT_EQ(file.st_mode & 07777, 0644u);
    for (const struct stat& st : {folder, file}) {
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, karniDbGroup());
    }
    // Folders above the database's own are made under the mask 002.
    EXPECT_EQ(statOf(root() + "/var/lib/Velmor").st_mode & 07777, 0775u);
}

TEST_F(KarnOpenTest, NonRootWithoutFolderGets11AndCreatesNothing) {
    auto attempt = [] {
        karniSession* s = reinterpret_cast<karniSession*>(1);
        karnStatus r = karnOpenSession(&s);
        return (r == 11 && s == nullptr) ? 0 : 100 + r;
    };
    if (!karntest::isRoot()) {
        EXPECT_EQ(attempt(), 0);
    } else {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::setegid(65534) != 0 || ::seteuid(65534) != 0) ::_exit(99);
            ::_exit(attempt());
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(root() + "/var"));
}

TEST_F(KarnOpenTest, NoCreateOpensOnlyAnExistingFile) {
    karniSession* s = nullptr;
    EXPECT_EQ(karnOpenSessionNoCreate(&s), 8);
    EXPECT_EQ(s, nullptr);
    EXPECT_FALSE(std::filesystem::exists(root() + "/var"));
    if (!karntest::isRoot()) return;
    ASSERT_EQ(karnOpenSession(&s), 0);
    karnCloseSession(s);
    ASSERT_EQ(karnOpenSessionNoCreate(&s), 0);
    EXPECT_EQ(karnCloseSession(s), 0);
}

TEST_F(KarnOpenTest, RefusesNewerCompatibilityVersionAndReopensVersionOneUnchanged) {
    if (!karntest::isRoot()) GTEST_SKIP() << "creating the database folder needs root";
    karniSession* s = nullptr;
    ASSERT_EQ(karnOpenSession(&s), 0);
    ASSERT_EQ(karnCloseSession(s), 0);

    // A second open of version 1 must load nothing: loading again would fail on the existing tables.
    sqlite(dbFile(), "CREATE TABLE marker (x);");
    ASSERT_EQ(karnOpenSession(&s), 0);
    ASSERT_EQ(karnCloseSession(s), 0);
    EXPECT_EQ(sqlite(dbFile(), "SELECT count(*) FROM sqlite_master WHERE name = 'marker';"), "1\n");

    sqlite(dbFile(), "UPDATE rqd_meta SET value = '2' WHERE key = 'schema_compatibility_version';");
    s = reinterpret_cast<karniSession*>(1);
    EXPECT_EQ(karnOpenSession(&s), 13);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(sqlite(dbFile(), "SELECT value FROM rqd_meta WHERE key = 'schema_compatibility_version';"), "2\n");
}

TEST_F(KarnOpenTest, SomethingOtherThanAFileAtThePathGives1) {
    if (!karntest::isRoot()) GTEST_SKIP() << "creating the database folder needs root";
    std::filesystem::create_directories(dbFile());
    karniSession* s = nullptr;
    EXPECT_EQ(karnOpenSession(&s), 1);
    EXPECT_EQ(s, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(dbFile()));
}

TEST_F(KarnOpenTest, PlantedLinksChangeNoOtherFile) {
    if (!karntest::isRoot()) GTEST_SKIP() << "the owner change is done by root only";
    velmor::testing::TempDir elsewhere;
    std::string victim = elsewhere.file("victim");
    writeFile(victim, "precious");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    ASSERT_EQ(::chown(victim.c_str(), 1234, 1234), 0);

    std::filesystem::create_directories(dbFolder());
    ASSERT_EQ(::symlink(victim.c_str(), dbFile().c_str()), 0);
    karniSession* s = nullptr;
    EXPECT_EQ(karnOpenSession(&s), 1);
    EXPECT_EQ(s, nullptr);

    // A link in place of the folder is refused too.
    std::filesystem::remove_all(dbFolder());
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), dbFolder().c_str()), 0);
    EXPECT_EQ(karnOpenSession(&s), 1);

    struct stat st = statOf(victim);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 1234u);
    EXPECT_EQ(readFile(victim), "precious");
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("karn.db")));
    EXPECT_EQ(statOf(elsewhere.path()).st_mode & 07777, 0700u);
}

TEST_F(KarnOpenTest, GarbageInPlaceOfTheDatabaseIsRefusedAndKept) {
    if (!karntest::isRoot()) GTEST_SKIP() << "creating the database folder needs root";
    std::filesystem::create_directories(dbFolder());
    std::string garbage(4096, 'g');
    writeFile(dbFile(), garbage);
    karniSession* s = nullptr;
    EXPECT_EQ(karnOpenSession(&s), 1);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(readFile(dbFile()), garbage);
}

// ---- the store itself, on a folder of its own

class KarniStoreTest : public ::testing::Test {
protected:
    // Payload "p" linked installed (state 2) to collection "c".
    static void seedInstalledLink(KarniDataStore& store) {
        ASSERT_EQ(store.queryNR("INSERT INTO trell_payload VALUES ('p', 'f', 'n', 'v', 's')"), 0);
        ASSERT_EQ(store.queryNR("INSERT INTO trell_collection VALUES ('c', 'p', 1, 1)"), 0);
        ASSERT_EQ(store.queryNR("INSERT INTO trell_collection_payload VALUES ('c', 'p', 2, 1)"), 0);
    }

    velmor::testing::TempDir dir;
    std::string file() const { return dir.file("test.db"); }
};

TEST_F(KarniStoreTest, QueriesWithoutRowsGiveNotFoundWithEmptyListAndNullValue) {
    KarniDataStore store(dir.path(), "test.db", gKarnSchemas, false);
    ASSERT_EQ(store.status(), 0);
    char const** list = nullptr;
    EXPECT_EQ(store.queryList(&list, "SELECT payloadID FROM trell_payload"), 8);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], nullptr);
    char const* value = empty_string;
    EXPECT_EQ(store.querySingle(&value, "SELECT payloadID FROM trell_payload"), 8);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(store.queryList(&list, "SELECT nonsense FROM nowhere"), 12);
    EXPECT_EQ(list[0], nullptr);
}

TEST_F(KarniStoreTest, FirstWriteOpensTransactionUntilCommitOrRollback) {
    KarniDataStore store(dir.path(), "test.db", gKarnSchemas, false);
    ASSERT_EQ(store.status(), 0);
    ASSERT_EQ(store.queryNR("INSERT INTO trell_payload VALUES ('%q', 'f', 'n', 'v', 's')", "p1"), 0);
    EXPECT_EQ(sqlite(file(), "SELECT count(*) FROM trell_payload;"), "0\n");  // not yet committed
    ASSERT_EQ(store.rollback(), 0);
    EXPECT_EQ(store.rollback(), 0);  // nothing open any more
    char const** list = nullptr;
    EXPECT_EQ(store.queryList(&list, "SELECT payloadID FROM trell_payload"), 8);
    ASSERT_EQ(store.queryNR("INSERT INTO trell_payload VALUES ('%q', 'f', 'n', 'v', 's')", "p2"), 0);
    ASSERT_EQ(store.commit(), 0);
    EXPECT_EQ(sqlite(file(), "SELECT payloadID FROM trell_payload;"), "p2\n");
}

TEST_F(KarniStoreTest, ListsEveryColumnOfEveryRow) {
    KarniDataStore store(dir.path(), "test.db", gKarnSchemas, false);
    ASSERT_EQ(store.queryNR("INSERT INTO rqd_meta VALUES ('a', 'x')"), 0);
    char const** list = nullptr;
    ASSERT_EQ(store.queryList(&list, "SELECT key, value FROM rqd_meta WHERE key IN ('a', 'schema_version') "
                                     "ORDER BY key"),
              0);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> got;
    for (char const** p = list; *p; ++p) got.emplace_back(*p);
    EXPECT_EQ(got, (std::vector<std::string>{"a", "x", "schema_version", "1"}));
}

TEST_F(KarniStoreTest, TriggersRefuseUnknownKeysAndInstalledLinks) {
    KarniDataStore store(dir.path(), "test.db", gKarnSchemas, false);
    EXPECT_EQ(store.queryNR("INSERT INTO payload_data VALUES ('nobody', 0, 'k', 'v')"), 6);
    seedInstalledLink(store);
    EXPECT_EQ(store.queryNR("DELETE FROM trell_collection WHERE collectionID = 'c'"), 6);
    char const* value = nullptr;
    EXPECT_EQ(store.querySingle(&value, "SELECT collectionID FROM trell_collection"), 0);
    EXPECT_STREQ(value, "c");
    EXPECT_EQ(store.querySingle(&value, "SELECT installState FROM trell_collection_payload"), 0);
    EXPECT_STREQ(value, "2");
}

TEST_F(KarniStoreTest, TriggerMessagesAsTheShellReportsThem) {
    {
        KarniDataStore store(dir.path(), "test.db", gKarnSchemas, false);
        seedInstalledLink(store);
        ASSERT_EQ(store.queryNR("INSERT INTO collection_data VALUES ('c', 0, 'k', 'v')"), 0);
        ASSERT_EQ(store.queryNR("INSERT INTO payload_data VALUES ('p', 0, 'k', 'v')"), 0);
        ASSERT_EQ(store.queryNR("INSERT INTO trell_payload_constraint VALUES ('p', 'q', 0)"), 0);
        ASSERT_EQ(store.commit(), 0);
    }
    const std::pair<const char*, const char*> cases[] = {
        {"INSERT INTO collection_data VALUES ('x', 0, 'k', 'v');", "cti_collection_data: collectionID is invalid."},
        {"UPDATE collection_data SET collectionID = 'x';", "ctu_collection_data: collectionID is invalid."},
        {"INSERT INTO payload_data VALUES ('x', 0, 'k', 'v');", "cti_payload_data: payloadID is invalid."},
        {"UPDATE payload_data SET payloadID = 'x';", "ctu_payload_data: payloadID is invalid."},
        {"INSERT INTO trell_collection_payload VALUES ('x', 'p', 0, 1);",
         "cti_trell_collection_payload: collectionID is invalid."},
        {"INSERT INTO trell_collection_payload VALUES ('c', 'x', 0, 1);",
         "cti_trell_collection_payload: payloadID is invalid."},
        {"UPDATE trell_collection_payload SET collectionID = 'x';",
         "ctu_trell_collection_payload: collectionID is invalid."},
        {"UPDATE trell_collection_payload SET payloadID = 'x';", "ctu_trell_collection_payload: payloadID is invalid."},
        {"DELETE FROM trell_collection_payload;",
         "ctd_trell_collection_payload: Payload must be marked as uninstalled before removing"},
        {"DELETE FROM trell_payload;",
         "ctd_trell_collection_payload: Payload must be marked as uninstalled before removing"},
        {"INSERT INTO trell_payload_constraint VALUES ('x', 'q', 0);",
         "cti_trell_payload_constraint: payloadID is invalid."},
        {"UPDATE trell_payload_constraint SET payloadID = 'x';", "ctu_trell_payload_constraint: payloadID is invalid."},
    };
    for (auto [sql, message] : cases) {
        karntest::ProcessResult r = run({"sqlite3", "-batch", file()}, sql);
        EXPECT_NE(r.exitCode, 0) << sql;
        EXPECT_NE(r.out.find(message), std::string::npos) << sql << " gave " << r.out;
    }
    EXPECT_EQ(sqlite(file(), "SELECT (SELECT count(*) FROM trell_payload) || (SELECT count(*) FROM "
                             "trell_collection_payload) || (SELECT count(*) FROM collection_data) || "
                             "(SELECT count(*) FROM payload_data);"),
              "1111\n");

    // Once the link is marked not installed, deleting the payload takes its rows with it.
    sqlite(file(), "UPDATE trell_collection_payload SET installState = 0; DELETE FROM trell_payload;");
    EXPECT_EQ(sqlite(file(), "SELECT (SELECT count(*) FROM trell_collection_payload) || (SELECT count(*) FROM "
                             "payload_data) || (SELECT count(*) FROM trell_payload_constraint);"),
              "000\n");
}

TEST_F(KarniStoreTest, FailedSchemaStatementRollsTheVersionBack) {
    char const* broken[] = {"CREATE TABLE first (x)", "CREATE TABLE broken (", nullptr};
    char const** schemas[] = {broken, nullptr};
    KarniDataStore store(dir.path(), "test.db", schemas, false);
    EXPECT_EQ(store.status(), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(file()));
    EXPECT_EQ(sqlite(file(), "SELECT count(*) FROM sqlite_master;"), "0\n");
}

TEST_F(KarniStoreTest, MissingSchemaVersionGives5) {
    char const** schemas[] = {nullptr};
    KarniDataStore store(dir.path(), "test.db", schemas, false);
    EXPECT_EQ(store.status(), 5);
}

TEST_F(KarniStoreTest, ClosedStoreAnswersSelectWith8AndOthersWithItsStatus) {
    KarniDataStore closed;
    EXPECT_EQ(closed.status(), 1);
    char const* value = nullptr;
    char const** list = nullptr;
    EXPECT_EQ(closed.querySingle(&value, "SELECT 1"), 8);
    EXPECT_EQ(value, empty_string);
    EXPECT_EQ(closed.queryList(&list, "SELECT 1"), 8);
    EXPECT_EQ(list, empty_list);
    EXPECT_EQ(closed.queryNR("DELETE FROM trell_payload"), 1);
    EXPECT_EQ(closed.commit(), 0);
    EXPECT_EQ(closed.dbClose(), 0);
    EXPECT_EQ(closed.loadSchema(1), 1);

    KarniDataStore store(dir.path(), "test.db", gKarnSchemas, false);
    EXPECT_EQ(store.loadSchema(-1), 10);
    EXPECT_EQ(store.dbClose(), 0);
    EXPECT_EQ(store.status(), 1);
    EXPECT_EQ(store.querySingle(&value, "SELECT value FROM rqd_meta"), 8);
}

TEST_F(KarniStoreTest, SharedAccessOpensFolderAndFileToEveryone) {
    {
        KarniDataStore store(dir.path(), "test.db", gKarnSchemas, true);
        ASSERT_EQ(store.status(), 0);
        EXPECT_EQ(statOf(dir.path()).st_mode & 07777, 01777u);
        EXPECT_EQ(statOf(file()).st_mode & 07777, 0666u);
    }
    KarniDataStore store(dir.path(), "test.db", gKarnSchemas, false);
    EXPECT_EQ(statOf(dir.path()).st_mode & 07777, 0755u);
    EXPECT_EQ(statOf(file()).st_mode & 07777, 0644u);
}

TEST_F(KarniStoreTest, PercentFormatsQuoteTexts) {
    KarniDataStore store(dir.path(), "test.db", gKarnSchemas, false);
    const char* tricky = "it's 100% \\ 'done'; DROP TABLE rqd_meta; --";
    ASSERT_EQ(store.queryNR("INSERT INTO rqd_meta (key, value) VALUES ('%q', '%q')", tricky, tricky), 0);
    char const* value = nullptr;
    ASSERT_EQ(store.querySingle(&value, "SELECT value FROM rqd_meta WHERE key = '%q'", tricky), 0);
    EXPECT_STREQ(value, tricky);
    ASSERT_EQ(store.commit(), 0);
    EXPECT_EQ(sqlite(file(), "SELECT count(*) FROM rqd_meta;"), "3\n");
}

}  // namespace
