#pragma once
// The store under every payload-database session: one SQLite connection, the pool that owns
// every text a query hands out, and the file-system helpers that place and protect the file.
#include <sys/types.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "installer/foundation/karn/karn.h"

struct sqlite3;
struct sqlite3_stmt;

// Null-terminated lists of statements, one per schema version, indexed from version 1.
extern char const* gKarnSchema_v1[];
extern char const** gKarnSchemas[];
// The domain-data store's own file has its own schema list.
extern char const* gRqdSchema_v1[];
extern char const** gRqdSchemas[];

karnStatus karniSQLiteErrorMap(int sqliteResult);

// Group given to the database folder and file when a root process opens them.
gid_t karniDbGroup();

class KarniPool {
public:
    KarniPool() = default;
    ~KarniPool();
    KarniPool(const KarniPool&) = delete;
    KarniPool& operator=(const KarniPool&) = delete;

    // A recorded block, or null (unrecorded) when memory ran out.
    char* malloc(unsigned long size);
    // A pool copy of text, or null when memory ran out.
    char const* copy(char const* text);

private:
    std::vector<void*> mBlocks;
};

class KarniDataStore {
public:
    KarniDataStore();
    KarniDataStore(std::string const& dir, std::string const& name, char const*** schemas, bool sharedAccess);
    ~KarniDataStore();
    KarniDataStore(const KarniDataStore&) = delete;
    KarniDataStore& operator=(const KarniDataStore&) = delete;

    karnStatus status() const { return mStatus; }
    bool isOpen() const { return mStatus == karnStatusOK; }
    KarniPool& pool() { return mPool; }

    karnStatus dbOpen();
    karnStatus loadSchema(int version);
    karnStatus prepare(sqlite3_stmt** stmt, char const* format, va_list args);
    karnStatus queryNR(char const* format, ...);
    karnStatus querySingle(char const** value, char const* format, ...);
    karnStatus queryList(char const*** values, char const* format, ...);
    // One row of exactly `columns` columns, each copied into the pool (a NULL column stays null):
    // 8 without a row, 12 when the row has another width.
    karnStatus queryRow(char const** cells, int columns, char const* format, ...);
    karnStatus commit();
    karnStatus rollback();
    karnStatus dbClose();

    // Runs a call made of several statements so that a failure undoes all of its changes (and
    // none of the session's earlier ones): a caller that then commits never stores half of it.
    template <typename Body>
    karnStatus atomically(Body body) {
        CallScope scope = beginCall();
        karnStatus result = body();
        return endCall(scope, result);
    }

private:
    enum class CallScope { None, Savepoint, Transaction };
    CallScope beginCall();
    karnStatus endCall(CallScope scope, karnStatus result);

    enum class Result { None, Single, List, Row };
    // Formats, prepares and steps one statement, collecting its result of the given kind.
    karnStatus run(Result kind, void* out, int columns, char const* format, va_list args);
    karnStatus copyRow(sqlite3_stmt* stmt, int columns, char const** cells);

    karnStatus mStatus;
    sqlite3* mDb;
    KarniPool mPool;
    std::string mDir;
    std::string mName;
    char const*** mSchemas;
};

// An empty text and an empty list that query results start out as.
extern char const empty_string[];
extern char const* empty_list[];

bool karniDbPath(std::string& path);
bool karniPathAppend(std::string const& a, std::string const& b, std::string& out);
bool karniPathParent(std::string const& path, std::string& parent);
bool karniPathExists(std::string const& path);
bool karniFileExists(std::string const& path);
bool karniDirectoryExists(std::string const& path);
karnStatus karniCreatePath(std::string const& path);
karnStatus karniCreateDirectory(std::string const& path);
karnStatus karniSetDbAccess(std::string const& dir, std::string const& name, bool sharedAccess);
bool karniLoadFileContents(std::string const& path, std::vector<unsigned char>& bytes);
