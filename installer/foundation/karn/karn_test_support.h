#pragma once
// Shared by the payload-database tests: a private system root per test, the database paths
// under it, and a way to run the sqlite3 shell and other child processes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/temp_root.h"

namespace karntest {

// Points VELMOR_SYSTEM_ROOT at a fresh folder for the test and back afterwards.
class KarnRootTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Only root may create the database folder; elsewhere the test provides it.
    void provideFolderUnlessRoot();

    const std::string& root() const { return mRoot->path(); }
    std::string dbFolder() const { return root() + "/var/lib/Velmor/karn"; }
    std::string dbFile() const { return dbFolder() + "/karn.db"; }
    std::string rqdFile() const { return dbFolder() + "/rqd.db"; }

private:
    std::unique_ptr<velmor::testing::TempDir> mRoot;
    std::string mSavedRoot;
};

struct ProcessResult {
    int exitCode = -1;
    std::string out;
};

// Runs argv (no shell) with `input` on its standard input; standard output and error together.
ProcessResult run(const std::vector<std::string>& argv, const std::string& input = "");

// The sqlite3 shell's output for one SQL text on the file at `db`.
std::string sqlite(const std::string& db, const std::string& sql);

bool isRoot();

using Texts = std::vector<std::string>;
// The texts of a null-terminated list (none for a null list).
Texts texts(char const** list);

}  // namespace karntest
