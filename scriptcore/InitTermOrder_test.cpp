// The fixed order of the module set-ups, and a start that fails half-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "scriptcore/FileSpec.h"
#include "scriptcore/InitTerm.h"
#include "scriptcore/InitTermSteps.h"
#include "scriptcore/LocalContext.h"

using QzCore::InitTerm;

namespace {

std::vector<std::string> gStarts, gStops;
std::string gFailAt;

void observe(const char* name, bool start)
{
    if (start && name == gFailAt)
        throw std::runtime_error("set-up failed");
    (start ? gStarts : gStops).push_back(name);
}

class Order : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(InitTerm::isInitialized());
        gStarts.clear();
        gStops.clear();
        gFailAt.clear();
        previous = QzCore::setSetupObserver(observe);
    }
    void TearDown() override
    {
        QzCore::setSetupObserver(previous);
        while (InitTerm::isInitialized())
            InitTerm::exit();
    }
    QzCore::SetupObserver previous = nullptr;
};

}  // namespace

TEST_F(Order, StartsInTheFixedOrderAndStopsInReverse)
{
    InitTerm::init();
    ASSERT_FALSE(gStarts.empty());
    // The order the library's modules depend on; the lock table comes last and goes first.
    const std::vector<std::string> known = {
        "QzAllocatorSetup",  "QzTLSSetup",           "QzThreadSetup",         "QzStringSetup",
        "QzLocalizerSetup",  "QzEncoderSetup",       "QzErrorSetup",          "QzTimeSetup",
        "QzArraySetup",      "QzLiveObjectSetup",    "QzDictionarySetup",     "QzUnitStdConverterSetup",
        "QzUnitConverterSetup", "QzUnitValueObjectSetup", "QzFileOSSpecificSetup", "QzCurrentFolderSetup",
        "QzXMLSetup",        "QzLocksSetup"};
    std::vector<std::string> seen;
    for (auto& name : gStarts)
        if (std::find(known.begin(), known.end(), name) != known.end())
            seen.push_back(name);
    // The XML module joins the sequence when it is built; every other step must run.
    std::vector<std::string> expected;
    for (auto& name : known)
        if (name != "QzXMLSetup" || std::find(gStarts.begin(), gStarts.end(), name) != gStarts.end())
            expected.push_back(name);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(gStarts.back(), "QzLocksSetup");
    EXPECT_TRUE(QzCore::Context::get()->mCurrentFolder.mRef.valid());
    EXPECT_FALSE(QzCore::homeDirPath().isEmpty());

    InitTerm::init();
    InitTerm::exit();
    EXPECT_TRUE(InitTerm::isInitialized());
    EXPECT_TRUE(gStops.empty());
    InitTerm::exit();
    EXPECT_FALSE(InitTerm::isInitialized());
    EXPECT_EQ(gStops, std::vector<std::string>(gStarts.rbegin(), gStarts.rend()));
    EXPECT_TRUE(QzCore::homeDirPath().isEmpty());
}

TEST_F(Order, AFailedStartLeavesTheLibraryStopped)
{
    gFailAt = "QzFileOSSpecificSetup";
    EXPECT_THROW(InitTerm::init(), std::runtime_error);
    EXPECT_FALSE(InitTerm::isInitialized());
    // What had started is stopped again, last first.
    ASSERT_FALSE(gStarts.empty());
    EXPECT_EQ(gStops, std::vector<std::string>(gStarts.rbegin(), gStarts.rend()));
    EXPECT_THROW(QzCore::Heap::operator new(10), std::bad_alloc);

    gFailAt.clear();
    gStarts.clear();
    gStops.clear();
    InitTerm::init();
    EXPECT_TRUE(InitTerm::isInitialized());
    EXPECT_EQ(gStarts.back(), "QzLocksSetup");
    InitTerm::exit();
    EXPECT_FALSE(InitTerm::isInitialized());
}
