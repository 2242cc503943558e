#include "scriptcore/InitTerm.h"

#include <gtest/gtest.h>

#include "scriptcore/FileSpec.h"
#include "scriptcore/Heap.h"
#include "scriptcore/LocalContext.h"

namespace {

using QzCore::InitTerm;

class HostObject : public QzCore::Root {
public:
    explicit HostObject(int& deaths) : mDeaths(deaths) {}
    ~HostObject() override { ++mDeaths; }

private:
    int& mDeaths;
};

TEST(InitTerm, Version)
{
    EXPECT_EQ(QzCore::getVersion(), 0x0003072D);
}

TEST(InitTerm, NestedStartsAreCounted)
{
    ASSERT_FALSE(InitTerm::isInitialized());
    InitTerm::init();
    EXPECT_EQ(gQzStartupDLL, 0) << "cleared at the end of the first start";
    InitTerm::init();
    InitTerm::exit();
    EXPECT_TRUE(InitTerm::isInitialized());
    void* p = QzCore::Heap::operator new(10);
    QzCore::Heap::operator delete(p);
    InitTerm::exit();
    EXPECT_FALSE(InitTerm::isInitialized());
    EXPECT_THROW(QzCore::Heap::operator new(10), std::bad_alloc);
}

TEST(InitTerm, ExitWithoutInitChangesNothing)
{
    InitTerm::exit();
    InitTerm::exit();
    EXPECT_FALSE(InitTerm::isInitialized());
    InitTerm::init();
    EXPECT_TRUE(InitTerm::isInitialized());
    InitTerm::exit();
    EXPECT_FALSE(InitTerm::isInitialized());
}

TEST(InitTerm, RestartRunsEverySetUpAgain)
{
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        InitTerm::init();
        EXPECT_NE(QzCore::Allocator::get(), nullptr);
        QzCore::LocalContext* context = QzCore::Context::get();
        EXPECT_EQ(context->mCacheBudget, 102400);
        int count, bytes;
        QzCore::Heap::getMemoryStatistics(count, bytes);
        void* p = QzCore::Heap::operator new(100);
        QzCore::Heap::operator delete(p);
        if (run == 1)
            InitTerm::setMT();
        InitTerm::exit();
        EXPECT_EQ(gQzStartupDLL, 0) << "never set again";
    }
}

TEST(InitTerm, LastExitDeletesTheHostObject)
{
    int deaths = 0;
    InitTerm::init();
    InitTerm::init();
    QzCore::Context::get()->mHostObject = new HostObject(deaths);
    InitTerm::exit();
    EXPECT_EQ(deaths, 0);
    InitTerm::exit();
    EXPECT_EQ(deaths, 1);
}

TEST(InitTerm, HostObjectIsDeletedInMultiThreadedModeToo)
{
    int deaths = 0;
    InitTerm::init();
    InitTerm::setMT();
    QzCore::Context::get()->mHostObject = new HostObject(deaths);
    InitTerm::exit();
    EXPECT_EQ(deaths, 1);
}

TEST(InitTerm, UserInterfaceFlag)
{
    EXPECT_TRUE(InitTerm::isUIEnabled());
    InitTerm::enableUI(false);
    EXPECT_FALSE(InitTerm::isUIEnabled());
    InitTerm::init();
    InitTerm::exit();
    EXPECT_FALSE(InitTerm::isUIEnabled()) << "nothing changes it but enableUI";
    InitTerm::enableUI(true);
    EXPECT_TRUE(InitTerm::isUIEnabled());
}

}  // namespace

TEST(InitTerm, StartupSpecRecordsTheFolderOfTheStartupFile)
{
    QzCore::InitTerm::init();
    QzCore::InitTerm::setStartupSpec("/opt/Lumbrix/Plug-ins/Macrodeck.so");
    EXPECT_EQ(QzCore::startupDirPath(), QzCore::String(u"/opt/Lumbrix/Plug-ins"));
    QzCore::InitTerm::setStartupSpec(nullptr);
    EXPECT_EQ(QzCore::startupDirPath(), QzCore::String(u"/opt/Lumbrix/Plug-ins"));
    QzCore::InitTerm::exit();
}
