#include "installer/foundation/karn/KarniDataStore.h"

#include <fcntl.h>
#include <libgen.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/folders.h"

#ifndef KARN_DB_GROUP
#define KARN_DB_GROUP 0
#endif

char const empty_string[] = "";
char const* empty_list[] = {nullptr};

namespace {

constexpr int kBusyTimeoutMs = 2000;
constexpr size_t kMaxPathLength = 1024;

bool startsWith(char const* text, char const* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

long parseDecimal(char const* text) { return text ? std::strtol(text, nullptr, 10) : 0; }

}  // namespace

gid_t karniDbGroup() { return static_cast<gid_t>(KARN_DB_GROUP); }

karnStatus karniSQLiteErrorMap(int sqliteResult) {
    switch (sqliteResult & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return karnStatusOK;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH: return karnStatusAccessDenied;
    case SQLITE_BUSY: return karnStatusBusy;
    case SQLITE_NOMEM: return karnStatusNoMemory;
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_NOTADB: return karnStatusIOError;
    case SQLITE_NOTFOUND:
    case SQLITE_EMPTY: return karnStatusNotFound;
    case SQLITE_CONSTRAINT: return karnStatusConstraint;
    default: return karnStatusDatabaseError;
    }
}

// ---- KarniPool

KarniPool::~KarniPool() {
    for (void* block : mBlocks) std::free(block);
}

char* KarniPool::malloc(unsigned long size) {
    void* block = std::malloc(size);
    if (block == nullptr) return nullptr;
    try {
        mBlocks.push_back(block);
    } catch (...) {
        std::free(block);
        return nullptr;
    }
    return static_cast<char*>(block);
}

char const* KarniPool::copy(char const* text) {
    size_t size = std::strlen(text) + 1;
    char* block = malloc(size);
    if (block != nullptr) std::memcpy(block, text, size);
    return block;
}

// ---- KarniDataStore

KarniDataStore::KarniDataStore() : mStatus(karnStatusFailed), mDb(nullptr), mSchemas(nullptr) {}

KarniDataStore::KarniDataStore(std::string const& dir, std::string const& name, char const*** schemas,
                               bool sharedAccess)
    : mStatus(karnStatusFailed), mDb(nullptr), mDir(dir), mName(name), mSchemas(schemas) {
    mStatus = dbOpen();
    if (mStatus == karnStatusOK) karniSetDbAccess(mDir, mName, sharedAccess);
}

KarniDataStore::~KarniDataStore() { dbClose(); }

karnStatus KarniDataStore::dbOpen() {
    std::string path;
    if (!karniPathAppend(mDir, mName, path)) return karnStatusBadArgument;

    // Neither the folder nor the file may be a symbolic link: a root process would otherwise
    // write, chown and chmod whatever the link points at.
    struct stat st {};
    if (::lstat(mDir.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return karnStatusFailed;
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return karnStatusFailed;
    } else {
        karnStatus created = karniCreatePath(mDir);
        if (created != karnStatusOK) return created;
    }

    int rc = sqlite3_open_v2(path.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(mDb);
        mDb = nullptr;
        return karniSQLiteErrorMap(rc);
    }
    sqlite3_busy_timeout(mDb, kBusyTimeoutMs);
    mStatus = karnStatusOK;

    karnStatus result = karnStatusOK;
    int first = 1;
    char const* version = nullptr;
    if (querySingle(&version, "SELECT value FROM rqd_meta WHERE key = 'schema_version'") == karnStatusOK) {
        long stored = parseDecimal(version);
        char const* compatibility = nullptr;
        karnStatus read =
            querySingle(&compatibility, "SELECT value FROM rqd_meta WHERE key = 'schema_compatibility_version'");
        if (read != karnStatusOK)
            result = read;
        else if (parseDecimal(compatibility) > 1)
            result = karnStatusNewerSchema;
        // This program knows version 1 only; an older number would load from the next one.
        first = stored >= 1 ? 2 : static_cast<int>(stored < -1 ? 0 : stored + 1);
    }
    if (result != karnStatusNewerSchema && first <= 1) {
        for (int v = first; v <= 1; ++v) {
            result = loadSchema(v);
            if (result != karnStatusOK) break;
        }
    }
    if (result != karnStatusOK) dbClose();
    return result;
}

karnStatus KarniDataStore::loadSchema(int version) {
    if (mDb == nullptr) return karnStatusFailed;
    if (version < 1) return karnStatusBadArgument;
    if (mSchemas == nullptr) return karnStatusSchemaMissing;
    for (int i = 0; i < version; ++i)
        if (mSchemas[i] == nullptr) return karnStatusSchemaMissing;

    karnStatus begun = queryNR("BEGIN");
    if (begun != karnStatusOK) return begun;
    for (char const** statement = mSchemas[version - 1]; *statement != nullptr; ++statement) {
        if (queryNR("%s", *statement) != karnStatusOK) {
            queryNR("ROLLBACK");
            return karnStatusFailed;
        }
    }
    return queryNR("COMMIT");
}

karnStatus KarniDataStore::prepare(sqlite3_stmt** stmt, char const* format, va_list args) {
    *stmt = nullptr;
    char* text = sqlite3_vmprintf(format, args);
    if (text == nullptr) return karnStatusNoMemory;

    karnStatus result = karnStatusOK;
    if (mStatus != karnStatusOK || mDb == nullptr) {
        result = startsWith(text, "SELECT") ? karnStatusNotFound : (mStatus != karnStatusOK ? mStatus : karnStatusFailed);
    } else if (sqlite3_get_autocommit(mDb) &&
               (startsWith(text, "INSERT ") || startsWith(text, "UPDATE ") || startsWith(text, "DELETE "))) {
        result = queryNR("BEGIN");
    }
    if (result == karnStatusOK) {
        int rc = sqlite3_prepare_v2(mDb, text, -1, stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(*stmt);
            *stmt = nullptr;
            result = karniSQLiteErrorMap(rc);
        }
    }
    sqlite3_free(text);
    return result;
}

karnStatus KarniDataStore::copyRow(sqlite3_stmt* stmt, int columns, char const** cells) {
    for (int c = 0; c < columns; ++c) {
        auto text = reinterpret_cast<char const*>(sqlite3_column_text(stmt, c));
        cells[c] = nullptr;
        if (text != nullptr && (cells[c] = mPool.copy(text)) == nullptr) return karnStatusNoMemory;
    }
    return karnStatusOK;
}

karnStatus KarniDataStore::run(Result kind, void* out, int columns, char const* format, va_list args) {
    if (kind == Result::Single) *static_cast<char const**>(out) = empty_string;
    if (kind == Result::List) *static_cast<char const***>(out) = empty_list;
    sqlite3_stmt* stmt = nullptr;
    karnStatus result = prepare(&stmt, format, args);
    if (result != karnStatusOK) return result;
    if (kind == Result::Single) *static_cast<char const**>(out) = nullptr;
    if (stmt == nullptr) return kind == Result::None ? karnStatusOK : karnStatusNotFound;  // blank statement

    std::vector<char const*> collected;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        int width = sqlite3_column_count(stmt);
        if (kind == Result::None) continue;
        if (kind == Result::List) {
            size_t at = collected.size();
            try {
                collected.resize(at + size_t(width));
            } catch (const std::bad_alloc&) {
                result = karnStatusNoMemory;
                break;
            }
            result = copyRow(stmt, width, collected.data() + at);
        } else if (kind == Result::Row && width != columns) {
            result = karnStatusDatabaseError;
        } else {
            result = copyRow(stmt, kind == Result::Single ? 1 : columns, static_cast<char const**>(out));
        }
        if (result != karnStatusOK || kind != Result::List) break;
    }
    if (result == karnStatusOK && rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            result = karniSQLiteErrorMap(rc);
        else if (kind == Result::Single || kind == Result::Row || (kind == Result::List && collected.empty()))
            result = karnStatusNotFound;
    }
    if (result == karnStatusOK && kind == Result::List) {
        auto list = reinterpret_cast<char const**>(mPool.malloc((collected.size() + 1) * sizeof(char const*)));
        if (list == nullptr) {
            result = karnStatusNoMemory;
        } else {
            std::memcpy(list, collected.data(), collected.size() * sizeof(char const*));
            list[collected.size()] = nullptr;
            *static_cast<char const***>(out) = list;
        }
    }
    int finalized = sqlite3_finalize(stmt);
    return finalized != SQLITE_OK ? karniSQLiteErrorMap(finalized) : result;
}

karnStatus KarniDataStore::queryNR(char const* format, ...) {
    va_list args;
    va_start(args, format);
    karnStatus result = run(Result::None, nullptr, 0, format, args);
    va_end(args);
    return result;
}

karnStatus KarniDataStore::querySingle(char const** value, char const* format, ...) {
    va_list args;
    va_start(args, format);
    karnStatus result = run(Result::Single, value, 1, format, args);
    va_end(args);
    return result;
}

karnStatus KarniDataStore::queryList(char const*** values, char const* format, ...) {
    va_list args;
    va_start(args, format);
    karnStatus result = run(Result::List, values, 0, format, args);
    va_end(args);
    return result;
}

karnStatus KarniDataStore::queryRow(char const** cells, int columns, char const* format, ...) {
    va_list args;
    va_start(args, format);
    karnStatus result = run(Result::Row, cells, columns, format, args);
    va_end(args);
    return result;
}

karnStatus KarniDataStore::commit() {
    if (mStatus != karnStatusOK || mDb == nullptr || sqlite3_get_autocommit(mDb)) return karnStatusOK;
    return queryNR("COMMIT");
}

karnStatus KarniDataStore::rollback() {
    if (mStatus != karnStatusOK || mDb == nullptr || sqlite3_get_autocommit(mDb)) return karnStatusOK;
    return queryNR("ROLLBACK");
}

KarniDataStore::CallScope KarniDataStore::beginCall() {
    if (mStatus != karnStatusOK || mDb == nullptr) return CallScope::None;
    CallScope scope = CallScope::Savepoint;
    if (sqlite3_get_autocommit(mDb)) {
        if (queryNR("BEGIN") != karnStatusOK) return CallScope::None;
        scope = CallScope::Transaction;
    }
    if (queryNR("SAVEPOINT karn_call") != karnStatusOK) {
        if (scope == CallScope::Transaction) queryNR("ROLLBACK");
        return CallScope::None;
    }
    return scope;
}

karnStatus KarniDataStore::endCall(CallScope scope, karnStatus result) {
    if (scope == CallScope::None) return result;
    if (result != karnStatusOK) queryNR("ROLLBACK TO karn_call");
    queryNR("RELEASE karn_call");
    // A transaction opened only for this call holds nothing else; end it rather than keep its lock.
    if (result != karnStatusOK && scope == CallScope::Transaction) queryNR("ROLLBACK");
    return result;
}

karnStatus KarniDataStore::dbClose() {
    if (mStatus != karnStatusOK || mDb == nullptr) return karnStatusOK;
    int rc = sqlite3_close_v2(mDb);
    mDb = nullptr;
    mStatus = karnStatusFailed;
    return karniSQLiteErrorMap(rc);
}

// ---- File-system helpers

bool karniDbPath(std::string& path) {
    auto support = platform::specialFolder(platform::Domain::Local, platform::folder::ApplicationSupport, false);
    if (!support) return false;
    return karniPathAppend(*support, "Velmor", path);
}

bool karniPathAppend(std::string const& a, std::string const& b, std::string& out) {
    if (a.size() + b.size() > kMaxPathLength) return false;
    out = a;
    if (b.empty()) return true;
    size_t start = b.find_first_not_of('/');
    if (start == std::string::npos) start = b.size();
    if (out.empty() || out.back() != '/') out += '/';
    out.append(b, start, std::string::npos);
    return true;
}

bool karniPathParent(std::string const& path, std::string& parent) {
    std::vector<char> buffer(path.begin(), path.end());
    buffer.push_back('\0');
    char const* result = ::dirname(buffer.data());
    if (result == nullptr) return false;
    parent = result;
    return true;
}

bool karniPathExists(std::string const& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool karniFileExists(std::string const& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool karniDirectoryExists(std::string const& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

karnStatus karniCreatePath(std::string const& path) {
    if (karniPathExists(path)) return karniDirectoryExists(path) ? karnStatusOK : karnStatusIOError;
    std::string parent;
    if (!karniPathParent(path, parent)) return karnStatusIOError;
    if (parent != path) {
        karnStatus made = karniCreatePath(parent);
        if (made != karnStatusOK) return made;
    }
    return karniCreateDirectory(path);
}

karnStatus karniCreateDirectory(std::string const& path) {
    if (::geteuid() != 0) return karnStatusAccessDenied;
    // 0775 is 0777 under the mask 002; the mode is set on the new folder itself rather than by
    // changing the process-wide mask, which other threads would see.
    if (::mkdir(path.c_str(), 0775) != 0) {
        int error = errno;
        if (error == EEXIST && karniDirectoryExists(path)) return karnStatusOK;
        if (error == ENAMETOOLONG) return karnStatusBadArgument;
        if (error == EACCES) return karnStatusAccessDenied;
        return karnStatusIOError;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::fchmod(fd, 0775);
        ::close(fd);
    }
    return karnStatusOK;
}

namespace {

// Owner and mode of an entry reached without following a link; failures are ignored.
void setAccess(int fd, bool directory, bool sharedAccess) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return;
    gid_t group = karniDbGroup();
    if (::geteuid() == 0 && (st.st_uid != 0 || st.st_gid != group)) {
        if (::fchown(fd, 0, group) != 0) {
            // ignored: the database stays usable with its present owner
        }
    }
    mode_t mode = directory ? (sharedAccess ? 01777 : 0755) : (sharedAccess ? 0666 : 0644);
    ::fchmod(fd, mode);
}

}  // namespace

karnStatus karniSetDbAccess(std::string const& dir, std::string const& name, bool sharedAccess) {
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return karnStatusOK;
    setAccess(dirFd, true, sharedAccess);
    int fileFd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fileFd >= 0) {
        setAccess(fileFd, false, sharedAccess);
        ::close(fileFd);
    }
    ::close(dirFd);
    return karnStatusOK;
}

bool karniLoadFileContents(std::string const& path, std::vector<unsigned char>& bytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (st.st_size == 0) {
        bytes.clear();
        return true;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.resize(static_cast<size_t>(st.st_size));
    ssize_t got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    return got == static_cast<ssize_t>(bytes.size());
}
