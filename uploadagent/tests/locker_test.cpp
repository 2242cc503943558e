#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <semaphore.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "uploadagent/MD5Hash.h"
#include "uploadagent/ResourceLocker.h"
#include "uploadagent/utils/FrameworkBundle.h"
#include "uploadagent/utils/SysAccessor.h"

namespace {

// A name of its own per test program, so parallel runs do not meet.
std::string lockName(const char* what) { return std::string("ferry-test-") + what + "-" + std::to_string(getpid()); }

struct Cleanup {
    explicit Cleanup(std::string n) : name(std::move(n)) {}
    ~Cleanup() {
        sem_unlink(Dlv::ResourceLocker::SemaphoreName(name).c_str());
        unlink(Dlv::ResourceLocker::GuardPath(name).c_str());
    }
    std::string name;
};

double elapsed(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(ResourceLocker, SemaphoreNameIsTheDigestWithSlashesReplaced) {
    std::string digest = MD5Hash::GetMD5Base64("VelmorUsageTrackerFileUploadLocker");
    std::string name = Dlv::ResourceLocker::SemaphoreName("VelmorUsageTrackerFileUploadLocker");
    ASSERT_EQ(name.size(), 25u);
    EXPECT_EQ(name[0], '/');
    for (size_t i = 0; i < digest.size(); ++i) EXPECT_EQ(name[i + 1], digest[i] == '/' ? '_' : digest[i]);
    EXPECT_EQ(Dlv::ResourceLocker::SemaphoreName("abc"), "/kAFQmDzST7DWlj99KOF_cg==");
}

TEST(ResourceLocker, SecondHolderTimesOutAfterItsTimeOut) {
    Cleanup c(lockName("timeout"));
    Dlv::ResourceLocker first(c.name, 1000), second(c.name, 1000), instant(c.name, 0);
    ASSERT_TRUE(first.Lock());
    EXPECT_TRUE(first.IsLocked());
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.Lock());
    EXPECT_GE(elapsed(start), 0.99);
    EXPECT_LT(elapsed(start), 1.5);
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(instant.Lock());
    EXPECT_LT(elapsed(start), 0.05);
    EXPECT_TRUE(first.Unlock(false));
    EXPECT_FALSE(first.IsLocked());
    EXPECT_TRUE(second.Lock());
    EXPECT_TRUE(second.Unlock(false));
}

TEST(ResourceLocker, MisuseThrowsTheLockExceptions) {
    Cleanup c(lockName("misuse"));
    Dlv::ResourceLocker locker(c.name, 0);
    try {
        locker.Unlock(false);
        FAIL();
    } catch (const Dlv::no_resource_lock& e) {
        EXPECT_STREQ(e.what(), "This object is not locking an item");
        EXPECT_STREQ(e.resource(), "Resource unknown");
    }
    ASSERT_TRUE(locker.Lock());
    try {
        locker.Lock();
        FAIL();
    } catch (const Dlv::resource_lock_fail& e) {
        EXPECT_STREQ(e.what(), "A resource is already being locked");
        EXPECT_EQ(e.resource(), c.name);
    }
    EXPECT_TRUE(locker.Unlock(false));
    EXPECT_THROW(locker.Unlock(false), Dlv::no_resource_lock);
    // Nothing left to remove: a forced unlock reports the failed removal.
    EXPECT_FALSE(locker.Unlock(true));
}

TEST(ResourceLocker, DifferentNamesAreIndependentAndForceFreesAnyName) {
    Cleanup a(lockName("a")), b(lockName("b"));
    Dlv::ResourceLocker la(a.name, 0), lb(b.name, 0), other(a.name, 0);
    EXPECT_TRUE(la.Lock());
    EXPECT_TRUE(lb.Lock());
    EXPECT_TRUE(other.Unlock(true));
    EXPECT_FALSE(other.IsLocked());
    sem_t* s = sem_open(Dlv::ResourceLocker::SemaphoreName(a.name).c_str(), 0);
    EXPECT_EQ(s, SEM_FAILED);
    EXPECT_TRUE(lb.Unlock(false));
}

TEST(ResourceLocker, DestructionReleasesAndADeadHoldersLockIsRecovered) {
    Cleanup c(lockName("dead"));
    { Dlv::ResourceLocker scoped(c.name, 0); ASSERT_TRUE(scoped.Lock()); }
    Dlv::ResourceLocker again(c.name, 0);
    ASSERT_TRUE(again.Lock());
    again.Unlock(false);
    pid_t child = fork();
    if (child == 0) {
        Dlv::ResourceLocker held(c.name, 0);
        _exit(held.Lock() ? 0 : 1);  // ends without unlocking
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    sem_t* left = sem_open(Dlv::ResourceLocker::SemaphoreName(c.name).c_str(), 0);
    ASSERT_NE(left, SEM_FAILED);  // the name was left behind
    sem_close(left);
    Dlv::ResourceLocker after(c.name, 0);
    EXPECT_TRUE(after.Lock());
    after.Unlock(false);
}

TEST(SystemTable, OneInstanceWithTheSemaphoreFunctions) {
    Dlv::GlobalNFBSysAccessor* a = Dlv::GlobalNFBSysAccessor::Instance();
    EXPECT_EQ(a, Dlv::GlobalNFBSysAccessor::Instance());
    std::string name = "/ferry-table-" + std::to_string(getpid());
    sem_t* s = a->SemOpen(name.c_str(), O_CREAT | O_EXCL, 0700, 1);
    ASSERT_NE(s, SEM_FAILED);
    struct stat st{};
    ASSERT_EQ(stat(("/dev/shm/sem." + name.substr(1)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(a->SemClose(s), 0);
    EXPECT_EQ(a->SemUnlink(name.c_str()), 0);
    EXPECT_NE(a->SemUnlink(name.c_str()), 0);
}

TEST(SystemTable, ALibraryLackingOneNameGivesNoTable) {
    std::string path = SHORT_TABLE_LIBRARY;
    std::string folder = path.substr(0, path.rfind('/'));
    std::string file = path.substr(path.rfind('/') + 1);
    Dlv::NFBFrameworkBundle bundle(file, folder);
    EXPECT_NE(bundle.GetFunctionPointer("sem_open"), nullptr);
    EXPECT_EQ(bundle.GetFunctionPointer("ualarm"), nullptr);
    try {
        Dlv::NFBSysAccessor table(file, folder);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "missing symbol");
    }
}

TEST(FrameworkBundle, MissingBundleAndSymbols) {
    try {
        Dlv::NFBFrameworkBundle missing("NoSuch.framework");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unable to load bundle");
    }
    EXPECT_THROW(Dlv::NFBFrameworkBundle("../escape.so"), std::runtime_error);
    Dlv::NFBFrameworkBundle system("System.framework");
    EXPECT_EQ(system.GetFunctionPointer("no_such_function_anywhere"), nullptr);
    EXPECT_NE(system.GetDataPointer("environ"), nullptr);
    EXPECT_THROW(system.GetFunctionPointer(""), std::invalid_argument);
}

}  // namespace
