#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "uploadagent/Uploader.h"
#include "uploadagent/tests/e2e_fixture.h"

namespace ferrytest {
namespace {

const char* const kAgent = LOGFERRY_BINARY;

TEST_F(AgentRun, EmptyFolderExitsZeroWithoutAnyConnection) {
    RecordServer server(serverFolder);
    RunResult r = run(kAgent, args(server.url()), env());
    EXPECT_EQ(r.status, 0) << r.err;
    usleep(100000);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(AgentRun, FolderOfDirectoriesAndTmpFilesHandlesNothing) {
    RecordServer server(serverFolder);
    std::filesystem::create_directories(logs + "/sub");
    addLog("abc_1.log.tmp", "partial");
    addLog("abc_2.tmp.log", "partial");
    RunResult r = run(kAgent, args(server.url()), env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(exists(logs + "/abc_1.log.tmp"));
    EXPECT_TRUE(exists(logs + "/sub"));
}

TEST_F(AgentRun, RequestOfOneFileIsExactOnTheWire) {
    RecordServer server(serverFolder);
    const char raw[] = "line one\r\nline two\n\0binary\xff";
    std::string content(raw, sizeof raw - 1);
    addLog("abc_2024.log", content);
    RunResult r = run(kAgent, args(server.url("/beaconry/FileDataCaptureServlet")), env());
    ASSERT_EQ(r.status, 0) << r.err;
    auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    Request req = parseRequest(received[0]);
    EXPECT_EQ(req.requestLine, "POST /beaconry/FileDataCaptureServlet HTTP/1.1");
    ASSERT_EQ(req.headers.size(), 4u) << received[0];
    EXPECT_EQ(req.headers[0], "Host: 127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(req.headers[1], std::string("User-Agent: ") + kUploadUserAgent);
    EXPECT_EQ(req.headers[1],
              "User-Agent: Mozilla/5.0 (Macintosh; U; PPC Mac OS X; en-us) AppleWebKit/125.5.5 (KHTML, like Gecko) "
              "Safari/125");
    EXPECT_EQ(req.headers[2], "Content-Length: " + std::to_string(req.body.size()));
    const std::string typePrefix = "Content-Type: multipart/form-data; boundary=";
    ASSERT_EQ(req.headers[3].rfind(typePrefix, 0), 0u);
    std::string boundary = req.headers[3].substr(typePrefix.size());
    EXPECT_GE(boundary.size(), 16u);
    EXPECT_EQ(boundary.find_first_not_of("0123456789"), std::string::npos);
    std::string expected = "--" + boundary + "\r\n" +
                           "Content-Disposition: form-data; name=\"logfile\"; filename=\"abc_2024.log\"\r\n" +
                           "Content-Type: application/octet-stream\r\n\r\n" + content + "\r\n\r\n--" + boundary + "--";
    EXPECT_EQ(req.body, expected);
    EXPECT_FALSE(exists(logs + "/abc_2024.log"));
}

TEST_F(AgentRun, PythonMultipartParserSeesTheFileFollowedByOneCRLF) {
    RecordServer server(serverFolder);
    addLog("xyz_1.log", "hello world");
    ASSERT_EQ(run(kAgent, args(server.url()), env()).status, 0);
    auto raw = server.requests();
    ASSERT_EQ(raw.size(), 1u);
    writeFile(temp.file("req.bin"), raw[0]);
    writeFile(temp.file("parse.py"),
              "import sys, email.parser, email.policy\n"
              "raw = open(sys.argv[1], 'rb').read()\n"
              "head, body = raw.split(b'\\r\\n\\r\\n', 1)\n"
              "ctype = [l for l in head.split(b'\\r\\n') if l.lower().startswith(b'content-type:')][0]\n"
              "msg = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(ctype + b'\\r\\n\\r\\n' + body)\n"
              "part = list(msg.iter_parts())[0]\n"
              "print(part.get_param('name', header='content-disposition'), part.get_filename(), "
              "repr(part.get_payload(decode=True)))\n");
    RunResult py = run("/usr/bin/python3", {temp.file("parse.py"), temp.file("req.bin")}, {});
    EXPECT_EQ(py.out, "logfile xyz_1.log b'hello world\\r\\n'\n") << py.err;
}

struct WordCase {
    const char* reply;
    bool deleted;
    const char* state;  // with {WAKE} for the wake day
    int wakeInDays;
};

class ReplyWords : public AgentRun, public ::testing::WithParamInterface<WordCase> {};

TEST_P(ReplyWords, FinalWordsDecideFileAndState) {
    const WordCase& c = GetParam();
    RecordServer server(serverFolder);
    server.setReply(c.reply);
    addLog("abc_1.log", "one");
    RunResult r = run(kAgent, args(server.url()), env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(exists(logs + "/abc_1.log"), !c.deleted);
    std::string state = c.state;
    size_t at = state.find("{WAKE}");
    if (at != std::string::npos) state.replace(at, 6, dayText(c.wakeInDays));
    EXPECT_EQ(readFile(stateFile()), state);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ReplyWords,
    ::testing::Values(WordCase{"Active", true, "[abc]\nstatus=Active\n", 0},
                      WordCase{"Active and more text", true, "[abc]\nstatus=Active\n", 0},
                      WordCase{"Delete\n", true, "[abc]\nstatus=Active\n", 0},
                      WordCase{"Disabled", true, "[abc]\nstatus=Disabled\n", 0},
                      WordCase{"Hibernate 30\n", true, "[abc]\nhibernatewakedate={WAKE}\nstatus=Hibernate\n", 30},
                      WordCase{"Hibernate", true, "[abc]\nhibernatewakedate={WAKE}\nstatus=Hibernate\n", 0},
                      WordCase{"Hibernate -5", true, "[abc]\nhibernatewakedate={WAKE}\nstatus=Hibernate\n", -5}));

// Replies the agent cannot use: the file stays, the agent pauses before the next attempt and
// a termination request ends that pause within a second.
class UnusableReplies : public AgentRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnusableReplies, KeepTheFileAndEndOnSigterm) {
    RecordServer server(serverFolder);
    server.setReply(GetParam());
    addLog("abc_1.log", "one");
    addLog("abc_2.log", "two");
    Child agent(kAgent, args(server.url()), env());
    ASSERT_TRUE(server.waitForRequests(1, 10000));
    usleep(300000);
    double sent = now();
    agent.signal(SIGTERM);
    RunResult r = agent.wait();
    EXPECT_LT(now() - sent, 1.0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(server.requestCount(), 1);  // no second attempt, no second file
    EXPECT_TRUE(exists(logs + "/abc_1.log"));
    EXPECT_TRUE(exists(logs + "/abc_2.log"));
    EXPECT_EQ(readFile(stateFile()), "[abc]\nstatus=Active\n");
}

INSTANTIATE_TEST_SUITE_P(Replies, UnusableReplies,
                         ::testing::Values("Unknown", "disabled", "", "!close", "<html><body>Error</body></html>",
                                           "Hibernate 99999999", "Hibernate 99999999999999999999"));

TEST_F(AgentRun, HibernatingProductsFilesAreDeletedUnsent) {
    RecordServer server(serverFolder);
    std::filesystem::create_directories(std::filesystem::path(stateFile()).parent_path());
    std::string state = "[abc]\nhibernatewakedate=" + dayText(1) + "\nstatus=Hibernate\n[def]\nstatus=Disabled\n";
    writeFile(stateFile(), state);
    addLog("abc_1.log", "one");
    addLog("ABC_2.log", "two");
    addLog("def_1.log", "three");
    RunResult r = run(kAgent, args(server.url()), env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(logs));
    EXPECT_EQ(readFile(stateFile()), state);
}

TEST_F(AgentRun, WakeDayThatHasComeMakesTheProductActive) {
    RecordServer server(serverFolder);
    std::filesystem::create_directories(std::filesystem::path(stateFile()).parent_path());
    writeFile(stateFile(), "[abc]\nhibernatewakedate=" + dayText(0) + "\nstatus=Hibernate\n");
    addLog("abc_1.log", "one");
    ASSERT_EQ(run(kAgent, args(server.url()), env()).status, 0);
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_EQ(readFile(stateFile()), "[abc]\nstatus=Active\n");
}

TEST_F(AgentRun, EveryFileIsUploadedOnceAndTheEndpointMayComeFromTheConfiguration) {
    RecordServer server(serverFolder);
    std::filesystem::create_directories(std::filesystem::path(configFile()).parent_path());
    writeFile(configFile(), "[System]\nUploadURL=" + server.url("/from-config") + "\n");
    for (int i = 0; i < 5; ++i) addLog("p" + std::to_string(i) + "_x.log", std::string(size_t(1000 * i), 'x'));
    RunResult r = run(kAgent, {"--logDir=" + logs, "--noLock"}, env());
    EXPECT_EQ(r.status, 0) << r.err;
    auto raw = server.requests();
    ASSERT_EQ(raw.size(), 5u);
    for (const std::string& q : raw) EXPECT_EQ(parseRequest(q).requestLine, "POST /from-config HTTP/1.1");
    EXPECT_TRUE(std::filesystem::is_empty(logs));
}

TEST_F(AgentRun, HttpsWithATrustedThrowAwayCertificate) {
    std::string cert, key;
    ASSERT_TRUE(makeCertificate(temp.path(), cert, key));
    RecordServer server(serverFolder, cert, key);
    addLog("abc_1.log", "secret");
    Env e = env();
    e["CURL_CA_BUNDLE"] = cert;
    RunResult r = run(kAgent, args(server.url()), e);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_NE(parseRequest(server.requests()[0]).body.find("secret"), std::string::npos);
    EXPECT_FALSE(exists(logs + "/abc_1.log"));
}

TEST_F(AgentRun, HttpsWithAnUntrustedCertificateSendsNothing) {
    std::string cert, key;
    ASSERT_TRUE(makeCertificate(temp.path(), cert, key));
    RecordServer server(serverFolder, cert, key);
    addLog("abc_1.log", "secret");
    Child agent(kAgent, args(server.url()), env());
    usleep(1500000);
    agent.signal(SIGTERM);
    RunResult r = agent.wait();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(exists(logs + "/abc_1.log"));
    EXPECT_NE(r.err.find("Logferry:"), std::string::npos);
}

TEST_F(AgentRun, PruningRemovesTheOldestDefaultLogsWhileOverTheQuota) {
    RecordServer server(serverFolder);
    std::filesystem::create_directories(std::filesystem::path(configFile()).parent_path());
    writeFile(configFile(), "[System]\nMaxTotalDirSize=250\n");
    std::string folder = defaultLogFolder();
    std::filesystem::create_directories(folder + "/sub");
    std::string oldest = addLog("a_1.log", std::string(100, 'a'), folder);
    std::string middle = addLog("a_2.log", std::string(100, 'b'), folder);
    std::string newest = addLog("a_3.log", std::string(100, 'c'), folder);
    std::string temporary = addLog("a_4.log.tmp", std::string(1000, 'd'), folder);
    setAge(oldest, 300);
    setAge(middle, 200);
    setAge(newest, 100);
    setAge(temporary, 1000);
    RunResult r = run(kAgent, args(server.url()), env());  // uploads the other, empty folder
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(exists(oldest));
    EXPECT_TRUE(exists(middle));
    EXPECT_TRUE(exists(newest));
    EXPECT_TRUE(exists(temporary));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(AgentRun, QuotaThatIsNotANumberEmptiesTheDefaultFolderAndItsUploadNeedsNoLogDir) {
    RecordServer server(serverFolder);
    std::filesystem::create_directories(std::filesystem::path(configFile()).parent_path());
    writeFile(configFile(), "[System]\nMaxTotalDirSize=lots\nUploadURL=" + server.url() + "\n");
    std::string folder = defaultLogFolder();
    std::filesystem::create_directories(folder);
    addLog("a_1.log", "x", folder);
    addLog("a_2.log", "y", folder);
    RunResult r = run(kAgent, {"--noLock"}, env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(AgentRun, PathsWithATrailingSlashAreRefused) {
    RecordServer server(serverFolder);
    addLog("abc_1.log", "one");
    RunResult r = run(kAgent, {"--logDir=" + logs + "/", "--receiverURL=" + server.url(), "--noLock"}, env());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("invalid argument: --logDir=" + logs + "/"), std::string::npos) << r.err;
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_TRUE(exists(logs + "/abc_1.log"));
}

TEST_F(AgentRun, MissingLogDirFailsAfterPruning) {
    RecordServer server(serverFolder);
    std::filesystem::create_directories(std::filesystem::path(configFile()).parent_path());
    writeFile(configFile(), "[System]\nMaxTotalDirSize=0\n");
    std::string folder = defaultLogFolder();
    std::filesystem::create_directories(folder);
    std::string old = addLog("a_1.log", "x", folder);
    RunResult r = run(kAgent, {"--logDir=" + logs + "/missing", "--receiverURL=" + server.url(), "--noLock"}, env());
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(exists(old));
}

TEST_F(AgentRun, ArgumentsComeFromTheEnvironmentToo) {
    RecordServer server(serverFolder);
    addLog("abc_1.log", "one");
    Env e = env();
    e["logDir"] = logs;
    e["receiverURL"] = server.url("/env");
    e["noLock"] = "";
    RunResult r = run(kAgent, {}, e);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(parseRequest(server.requests()[0]).requestLine, "POST /env HTTP/1.1");
}

TEST_F(AgentRun, UnreadableFilesAreReportedKeptAndDoNotBlockTheOthers) {
    // A dangling link cannot be opened; a pipe would block the open and never end.
    struct Case {
        const char* what;
        const char* why;
    } cases[] = {{"link", "No such file or directory"}, {"pipe", "Not a regular file"}};
    for (const Case& c : cases) {
        std::string folder = temp.file(std::string("server-") + c.what);
        std::filesystem::create_directories(folder);
        RecordServer server(folder);
        std::string bad = logs + "/abc_0.log";
        if (std::string(c.what) == "link")
            ASSERT_EQ(symlink((logs + "/nowhere").c_str(), bad.c_str()), 0);
        else
            ASSERT_EQ(mkfifo(bad.c_str(), 0600), 0);
        addLog("abc_1.log", "one");
        RunResult r = run(kAgent, args(server.url()), env());
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find("cannot read " + bad + ": " + c.why), std::string::npos) << r.err;
        EXPECT_TRUE(exists(bad)) << c.what;
        EXPECT_FALSE(exists(logs + "/abc_1.log")) << c.what;
        EXPECT_EQ(server.requestCount(), 1) << c.what;
        EXPECT_LT(r.seconds, 30.0) << c.what;
        ::unlink(bad.c_str());
    }
}

TEST_F(AgentRun, StateFileThatIsNotASettingsFileIsKeptAside) {
    RecordServer server(serverFolder);
    std::filesystem::create_directories(std::filesystem::path(stateFile()).parent_path());
    const char bytes[] = "\x7f" "ELF\0\0\x01[abc]\nstatus=Disabled\n";
    std::string junk(bytes, sizeof bytes - 1);
    writeFile(stateFile(), junk);
    addLog("abc_1.log", "one");
    RunResult r = run(kAgent, args(server.url()), env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(stateFile() + ".bad"), junk);
    EXPECT_EQ(readFile(stateFile()), "[abc]\nstatus=Active\n");
    EXPECT_NE(r.err.find("not a settings file"), std::string::npos);
    // A second bad state file is kept beside the first, which stays as it was.
    const char second[] = "\0second";
    writeFile(stateFile(), std::string(second, sizeof second - 1));
    addLog("abc_2.log", "two");
    r = run(kAgent, args(server.url()), env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(stateFile() + ".bad"), junk);
    EXPECT_EQ(readFile(stateFile() + ".bad.1"), std::string(second, sizeof second - 1));
    EXPECT_EQ(readFile(stateFile()), "[abc]\nstatus=Active\n");
}

TEST_F(AgentRun, LogFolderThatVanishesMidRunEndsTheRunWithAnError) {
    RecordServer server(serverFolder);
    server.setReply("!delay:700:Active");
    addLog("abc_1.log", "one");
    addLog("abc_2.log", "two");
    Child agent(kAgent, args(server.url()), env());
    ASSERT_TRUE(server.waitForRequests(1, 10000));
    std::filesystem::rename(logs, temp.file("moved"));
    RunResult r = agent.wait();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot list " + logs), std::string::npos) << r.err;
    // Nothing was deleted: both files are where the folder went.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.file("moved")),
                            std::filesystem::directory_iterator()), 2);
}

}  // namespace
}  // namespace ferrytest
