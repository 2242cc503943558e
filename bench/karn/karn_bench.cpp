// Recording and querying 10^4 payloads through the payload database, beside the same statements
// run straight through the SQLite API on the same schema.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/foundation/karn/karn.h"
#include "platform/folders.h"

namespace {

constexpr int kPayloads = 10000;

std::string dbFile() {
    return *platform::specialFolder(platform::Domain::Local, platform::folder::ApplicationSupport, false) +
           "/Velmor/karn/karn.db";
}

std::vector<std::string> payloadIDs() {
    std::vector<std::string> ids;
    for (int i = 0; i < kPayloads; ++i) ids.push_back("{payload-" + std::to_string(i) + "-'quoted'}");
    return ids;
}

// A fresh database with its schema and one collection.
void freshDatabase() {
    std::filesystem::remove(dbFile());
    karniSession* s = nullptr;
    if (karnOpenSession(&s) != 0) throw std::runtime_error("cannot open the payload database");
    karnAddCollection(s, "collection", "");
    karnCloseSession(s);
}

void recordThroughKarn(const std::vector<std::string>& ids) {
    karniSession* s = nullptr;
    karnOpenSession(&s);
    for (const std::string& id : ids) {
        karnAddPayload(s, "collection", id.c_str(), "family", "name", "1.0", "signature", nullptr, nullptr);
        karnSetPayloadData(s, id.c_str(), 0, "VRKConfigPath", "/opt/Velmor/app/config.xml");
    }
    karnCloseSession(s);
}

void runStatement(sqlite3* db, char* sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
    }
    sqlite3_finalize(stmt);
    sqlite3_free(sql);
}

void recordThroughSqlite(const std::vector<std::string>& ids) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 2000);
    runStatement(db, sqlite3_mprintf("BEGIN"));
    for (const std::string& id : ids) {
        runStatement(db, sqlite3_mprintf("INSERT OR REPLACE INTO trell_payload (payloadID, productFamily, "
                                         "productName, version, signature) VALUES ('%q', '%q', '%q', '%q', '%q')",
                                         id.c_str(), "family", "name", "1.0", "signature"));
        runStatement(db, sqlite3_mprintf("INSERT INTO trell_collection_payload (collectionID, payloadID, "
                                         "installState, tsInstalled) VALUES ('%q', '%q', %d, %ld)",
                                         "collection", id.c_str(), 0, long(std::time(nullptr))));
        runStatement(db, sqlite3_mprintf("INSERT OR REPLACE INTO payload_data (payloadID, domain, key, value) "
                                         "VALUES ('%q', %d, '%q', '%q')",
                                         id.c_str(), 0, "VRKConfigPath", "/opt/Velmor/app/config.xml"));
    }
    runStatement(db, sqlite3_mprintf("COMMIT"));
    sqlite3_close(db);
}

size_t queryThroughKarn() {
    karniSession* s = nullptr;
    karnOpenSession(&s);
    char const** ids = nullptr;
    karnGetPayloads(s, 0, &ids);
    size_t found = 0;
    for (char const** id = ids; *id; ++id) {
        char const* value = nullptr;
        if (karnGetPayloadData(s, *id, 0, "VRKConfigPath", &value) == 0) ++found;
    }
    karnCloseSession(s);
    return found;
}

size_t queryThroughSqlite() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 2000);
    std::vector<std::string> ids;
    sqlite3_stmt* stmt = nullptr;
    char* sql = sqlite3_mprintf(
        "SELECT DISTINCT payloadID FROM trell_collection_payload WHERE installState = %d ORDER BY tsInstalled", 0);
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) ids.emplace_back(reinterpret_cast<char const*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_free(sql);
    size_t found = 0;
    for (const std::string& id : ids) {
        sql = sqlite3_mprintf("SELECT value FROM payload_data WHERE payloadID = '%q' AND domain = %d AND key = '%q'",
                              id.c_str(), 0, "VRKConfigPath");
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string value(reinterpret_cast<char const*>(sqlite3_column_text(stmt, 0)));
            ++found;
        }
        sqlite3_finalize(stmt);
        sqlite3_free(sql);
    }
    sqlite3_close(db);
    return found;
}

template <void (*Record)(const std::vector<std::string>&)>
void BM_Record(benchmark::State& state) {
    const auto ids = payloadIDs();
    for (auto _ : state) {
        state.PauseTiming();
        freshDatabase();
        state.ResumeTiming();
        Record(ids);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPayloads);
}

template <size_t (*Query)()>
void BM_Query(benchmark::State& state) {
    freshDatabase();
    recordThroughKarn(payloadIDs());
    for (auto _ : state) {
        size_t found = Query();
        if (found != size_t(kPayloads)) state.SkipWithError("wrong number of payloads found");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPayloads);
}

BENCHMARK(BM_Record<recordThroughKarn>)->Name("Record10k/karn")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Record<recordThroughSqlite>)->Name("Record10k/sqlite3")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query<queryThroughKarn>)->Name("Query10k/karn")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query<queryThroughSqlite>)->Name("Query10k/sqlite3")->Unit(benchmark::kMillisecond);

}  // namespace
