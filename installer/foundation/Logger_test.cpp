#include "installer/foundation/Logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/fs/fs.h"
#include "platform/testing/temp_root.h"

namespace {

std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// "[", thread number right-aligned in eight, "] ", asctime without its line end, level, text.
const std::regex kLine(R"(\[( {7}\d| {6}\d\d)\] [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \d{4} (.{5}) (.*))");

class LoggerTest : public ::testing::Test {
protected:
    std::string path(const std::string& name = "test.log") const { return dir.file(name); }
    velmor::testing::TempDir dir;
    std::mutex mutex;
};

TEST_F(LoggerTest, LineFormatForEveryLevel) {
    Logger logger(mutex, path());
    logger.SetLevel(LogAppender::DEBUG);
    struct Case {
        LogAppender::LogLevel level;
        const char* name;
    };
    const Case cases[] = {{LogAppender::FATAL, "FATAL"}, {LogAppender::ERROR, "ERROR"}, {LogAppender::WARN, " WARN"},
                          {LogAppender::INFO, " INFO"},  {LogAppender::DEBUG, "DEBUG"}};
    for (const Case& c : cases) logger.AppendToLog(c.level, std::string("text of ") + c.name);
    logger.AppendToLog(LogAppender::LogLevel(0), "odd level");
    logger.AppendToLog(LogAppender::INFO, static_cast<const char*>(nullptr));

    const auto got = lines(path());
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 0; i < 5; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(got[i], m, kLine)) << got[i];
        EXPECT_EQ(m[1].str(), "       0");
        EXPECT_EQ(m[2].str(), cases[i].name);
        EXPECT_EQ(m[3].str(), std::string("text of ") + cases[i].name);
    }
    EXPECT_NE(got[5].find(" *** ERROR in Logger logic *** :  odd level"), std::string::npos) << got[5];
    EXPECT_EQ(got[0].substr(0, 11), "[       0] ");
    EXPECT_EQ(got[0].size(), 11 + 24 + 1 + 5 + 1 + std::string("text of FATAL").size());
}

TEST_F(LoggerTest, ThresholdDecidesWhatIsWritten) {
    struct Case {
        LogAppender::LogLevel threshold;
        LogAppender::LogLevel level;
        bool written;
    };
    const Case cases[] = {
        {LogAppender::INFO, LogAppender::DEBUG, false}, {LogAppender::INFO, LogAppender::INFO, true},
        {LogAppender::INFO, LogAppender::WARN, true},   {LogAppender::FATAL, LogAppender::ERROR, false},
        {LogAppender::FATAL, LogAppender::FATAL, true}, {LogAppender::LogLevel(0), LogAppender::FATAL, false},
        {LogAppender::DEBUG, LogAppender::DEBUG, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = path("t" + std::to_string(n++) + ".log");
        Logger logger(mutex, file);
        EXPECT_EQ(logger.GetLevel(), LogAppender::INFO);
        EXPECT_EQ(logger.SetLevel(c.threshold), LogAppender::INFO);
        EXPECT_EQ(logger.GetLevel(), c.threshold);
        logger.AppendToLog(c.level, "m");
        EXPECT_EQ(lines(file).size(), c.written ? 1u : 0u) << c.threshold << " " << c.level;
    }
}

TEST_F(LoggerTest, SectionHeaders) {
    Logger logger(mutex, path());
    std::string marker;
    for (int i = 0; i < 42; ++i) marker += "*=";
    marker += "*";
    EXPECT_EQ(std::string(BaseLogHeader::kSectionMarker), marker);
    EXPECT_EQ(marker.size(), 85u);
    struct Case {
        LogAppender::LogLevel level;
        Logger* logger;
        std::string title;
        size_t added;
    };
    const Case cases[] = {
        {LogAppender::INFO, &logger, "Session start", 3},
        {LogAppender::INFO, &logger, "", 0},
        {LogAppender::INFO, nullptr, "ignored", 0},
        {LogAppender::DEBUG, &logger, "below the threshold", 0},
        {LogAppender::ERROR, &logger, "Failure", 3},
    };
    size_t expected = 0;
    for (const Case& c : cases) {
        BaseLogHeader(c.level, c.logger, c.title);
        expected += c.added;
        EXPECT_EQ(lines(path()).size(), expected) << c.title;
    }
    InfoLogHeader(&logger, "T");
    const auto got = lines(path());
    ASSERT_EQ(got.size(), expected + 3);
    std::smatch m;
    const std::string expect[] = {marker, "T", marker};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(std::regex_match(got[expected + i], m, kLine));
        EXPECT_EQ(m[2].str(), " INFO");
        EXPECT_EQ(m[3].str(), expect[i]);
    }
}

TEST_F(LoggerTest, ChangingThePathReopensInAppendMode) {
    std::ofstream(path("b.log")) << "existing line\n";
    Logger logger(mutex, path("a.log"));
    logger.AppendToLog(LogAppender::INFO, "one");
    EXPECT_FALSE(logger.SetLogfilePath(path("a.log")));
    logger.AppendToLog(LogAppender::INFO, "two");
    EXPECT_EQ(lines(path("a.log")).size(), 2u);
    EXPECT_TRUE(logger.SetLogfilePath(path("b.log")));
    logger.AppendToLog(LogAppender::INFO, "three");
    const auto b = lines(path("b.log"));
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0], "existing line");
    EXPECT_EQ(lines(path("a.log")).size(), 2u);

    Logger copy(logger);  // shares the file and the thread numbering
    copy.SetLevel(LogAppender::DEBUG);
    copy.AppendToLog(LogAppender::DEBUG, "four");
    logger.AppendToLog(LogAppender::DEBUG, "not written");
    EXPECT_EQ(lines(path("b.log")).size(), 3u);
}

TEST_F(LoggerTest, MissingFoldersOneLevelDeep) {
    const mode_t mask = ::umask(077);
    Logger logger(mutex, path("logs/x.log"));
    logger.AppendToLog(LogAppender::INFO, "made");
    ::umask(mask);
    EXPECT_EQ(lines(path("logs/x.log")).size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(path("logs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(LoggerTest, AFileThatCannotBeOpenedIsReportedOnce) {
    Logger logger(mutex, path("no/such/x.log"));
    ::testing::internal::CaptureStderr();
    logger.AppendToLog(LogAppender::INFO, "lost 1");
    logger.AppendToLog(LogAppender::ERROR, "lost 2");
    const std::string report = ::testing::internal::GetCapturedStderr();
    struct stat st {};
    EXPECT_NE(::stat(path("no").c_str(), &st), 0);
    EXPECT_NE(report.find(path("no/such/x.log")), std::string::npos) << report;
    EXPECT_EQ(report.find('\n'), report.size() - 1) << report;  // one line for both messages
}

TEST_F(LoggerTest, RootDoesNotWriteThroughAPlantedLink) {
    if (!platform::fs::runningAsRoot()) GTEST_SKIP() << "only root refuses links";
    std::ofstream(path("victim")) << "keep";
    ASSERT_EQ(::symlink(path("victim").c_str(), path("planted.log").c_str()), 0);
    Logger logger(mutex, path("planted.log"));
    ::testing::internal::CaptureStderr();
    logger.AppendToLog(LogAppender::INFO, "must not land in the victim");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("planted.log"), std::string::npos);
    EXPECT_EQ(slurp(path("victim")), "keep");
}

TEST_F(LoggerTest, ThreadsNeverInterleave) {
    Logger logger(mutex, path());
    logger.AppendToLog(LogAppender::INFO, "main");
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            Logger mine(logger);
            for (int i = 0; i < kLines; ++i)
                mine.AppendToLog(LogAppender::INFO, "thread " + std::to_string(t) + " line " + std::to_string(i) +
                                                        std::string(size_t(100 + t * 37), 'x'));
        });
    for (auto& th : threads) th.join();
    const auto got = lines(path());
    ASSERT_EQ(got.size(), size_t(1 + kThreads * kLines));
    std::map<std::string, std::string> numberOfThread;
    std::map<std::string, int> count;
    const std::regex text(R"(thread (\d) line \d+x+)");
    for (size_t i = 1; i < got.size(); ++i) {
        std::smatch m, t;
        ASSERT_TRUE(std::regex_match(got[i], m, kLine)) << got[i];
        const std::string body = m[3].str();
        ASSERT_TRUE(std::regex_match(body, t, text)) << body;
        const std::string who = t[1].str();
        EXPECT_EQ(body.size(), body.find('x') + size_t(100 + std::stoi(who) * 37));
        auto [it, added] = numberOfThread.emplace(who, m[1].str());
        EXPECT_EQ(it->second, m[1].str()) << "a thread keeps its number";
        EXPECT_NE(m[1].str(), "       0") << "0 belongs to the first writer";
        ++count[who];
    }
    EXPECT_EQ(count.size(), size_t(kThreads));
    for (const auto& [who, n] : count) EXPECT_EQ(n, kLines) << who;
    std::set<std::string> numbers;
    for (const auto& [who, number] : numberOfThread) numbers.insert(number);
    EXPECT_EQ(numbers.size(), size_t(kThreads));
}

TEST(LogFactory, NamedLoggersAreMadeOnceWithTheirFile) {
    velmor::testing::TempDir dir;
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    EXPECT_EQ(LogFactory::Instance().GetLogger(""), nullptr);
    Logger* a = LogFactory::Instance().GetLogger("Hostlet");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LogFactory::Instance().GetLogger("Hostlet"), a);
    EXPECT_NE(LogFactory::Instance().GetLogger("Other"), a);
    a->AppendToLog(LogAppender::INFO, "relative to the working folder");
    ASSERT_EQ(::chdir(saved), 0);
    EXPECT_EQ(lines(dir.file("Hostlet.log")).size(), 1u);
    EXPECT_FALSE(a->SetLogfilePath("Hostlet.log"));
}

}  // namespace
