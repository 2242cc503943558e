#include "scriptcore/Thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "scriptcore/InitTerm.h"

namespace {

using QzCore::Time;

// Runs the library with the given TZ setting and puts the old one back afterwards.
class ZoneTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (QzCore::InitTerm::isInitialized())
            QzCore::InitTerm::exit();
        if (mHadTZ)
            setenv("TZ", mOldTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    void startIn(const char* zone)
    {
        if (QzCore::InitTerm::isInitialized())
            QzCore::InitTerm::exit();
        if (!mSaved) {
            const char* old = getenv("TZ");
            mHadTZ = old != nullptr;
            mOldTZ = old ? old : "";
            mSaved = true;
        }
        setenv("TZ", zone, 1);
        QzCore::InitTerm::init();
    }

private:
    bool mSaved = false;
    bool mHadTZ = false;
    std::string mOldTZ;
};

TEST(Time, TicksCountFiftyMilliseconds)
{
    QzCore::InitTerm::init();
    const uint32_t ticks = Time::getTicks();
    const uint64_t micros = Time::getHiResTimer();
    EXPECT_LE(std::llabs(int64_t(ticks) - int64_t(micros / 50000)), 1) << "both count from the machine's start";
    QzCore::Thread::sleep(300);
    const uint32_t later = Time::getTicks();
    EXPECT_GE(later - ticks, 5u);
    EXPECT_LE(later - ticks, 8u);
    QzCore::InitTerm::exit();
}

TEST(Time, MicrosecondTimer)
{
    const uint64_t a = Time::getHiResTimer();
    const uint64_t b = Time::getHiResTimer();
    EXPECT_GE(b, a);
    QzCore::Thread::sleep(100);
    const uint64_t c = Time::getHiResTimer();
    EXPECT_GE(c - b, 100000u);
    EXPECT_LT(c - b, 1000000u);
}

TEST(Time, UTCInWholeMilliseconds)
{
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const double utc = Time::getUTCTime();
    const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    EXPECT_EQ(utc, std::floor(utc));
    EXPECT_GE(utc, double(before));
    EXPECT_LE(utc, double(after));
    EXPECT_GT(utc, 1.7e12) << "milliseconds since 1970, not seconds or another epoch";
}

TEST_F(ZoneTest, OffsetIsStandardTimeWhateverTheSeason)
{
    struct Case {
        const char* zone;
        double offset;
    };
    const Case cases[] = {
        {"UTC", 0},
        {"Europe/Berlin", -3600000},
        {"America/New_York", 18000000},
        {"Asia/Kolkata", -19800000},
        {"CET-1", -3600000},                      // one hour east, no daylight saving: winter
        {"XST-1XDT,0/0,J365/25", -3600000},       // one hour east, daylight saving all year: summer
        {"XST5XDT,0/0,J365/25", 18000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        startIn(c.zone);
        EXPECT_EQ(Time::getTimeZoneOffset(), c.offset);
    }
}

TEST_F(ZoneTest, DaylightSavingNowFollowsTheSystem)
{
    startIn("XST-1XDT,0/0,J365/25");
    EXPECT_TRUE(Time::isDST());
    startIn("UTC");
    EXPECT_FALSE(Time::isDST());
}

TEST_F(ZoneTest, DaylightSavingIsThatOfTheTimeAskedAbout)
{
    startIn("Europe/Berlin");
    // Local standard time in seconds: UTC plus one hour.
    struct Case {
        double utc;
        bool dst;
    };
    const Case cases[] = {
        {1705320000, false},       // 2024-01-15 12:00 UTC
        {1721044800, true},        // 2024-07-15 12:00 UTC
        {1711846800 - 60, false},  // a minute before the spring change
        {1711846800, true},        // 2024-03-31 01:00 UTC
        {1729990800 - 60, true},   // a minute before the autumn change
        {1729990800, false},       // 2024-10-27 01:00 UTC
        {1705320000, false},       // back to winter: the cache is renewed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utc);
        EXPECT_EQ(Time::isDST(c.utc + 3600), c.dst);
    }
}

// Python's zoneinfo reads the same tzdata; compare a spread of times in several zones.
TEST_F(ZoneTest, DaylightSavingAgreesWithPythonZoneinfo)
{
    const char* zones[] = {"Europe/Berlin", "America/New_York", "Australia/Sydney", "America/Sao_Paulo"};
    std::vector<long long> times;
    for (long long t = 40000000; t < 2100000000; t += 9876543)
        times.push_back(t);
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        std::ostringstream script;
        script << "/usr/bin/python3 -c \"import datetime,zoneinfo\nz=zoneinfo.ZoneInfo('" << zone
               << "')\nfor t in [";
        for (long long t : times)
            script << t << ",";
        script << "]: print(1 if datetime.datetime.fromtimestamp(t, z).dst() else 0)\" 2>/dev/null";
        FILE* pipe = popen(script.str().c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string answers;
        char line[16];
        while (fgets(line, sizeof line, pipe))
            answers += line[0];
        if (pclose(pipe) != 0 || answers.size() != times.size())
            GTEST_SKIP() << "python3 with zoneinfo and tzdata is not available";
        startIn(zone);
        const double offsetSeconds = Time::getTimeZoneOffset() / 1000;
        int disagreements = 0;
        for (std::size_t i = 0; i < times.size(); ++i) {
            const bool expected = answers[i] == '1';
            if (Time::isDST(double(times[i]) - offsetSeconds) != expected) {
                ++disagreements;
                ADD_FAILURE() << "at " << times[i] << " python says " << expected;
            }
        }
        EXPECT_EQ(disagreements, 0);
    }
}

}  // namespace
