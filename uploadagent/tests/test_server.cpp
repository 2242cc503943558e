#include "uploadagent/tests/test_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace ferrytest {

double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

namespace {

pid_t spawnWith(const std::string& program, const std::vector<std::string>& args,
                const Env& env, const std::string& out, const std::string& err) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (!env.count(name)) envText.push_back(entry);
    }
    for (const auto& [name, value] : env)
        if (value) envText.push_back(name + "=" + *value);
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText{program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argText) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program);
    return pid;
}

std::string scratchName(const char* what) {
    static int counter = 0;
    const char* root = std::getenv("HOME");
    return std::string(root ? root : "/tmp") + "/.ferrytest-" + std::to_string(getpid()) + "-" +
           std::to_string(++counter) + "." + what;
}

}  // namespace

RecordServer::RecordServer(const std::string& folder, const std::string& cert, const std::string& key, bool record)
    : mFolder(folder), mHttps(!cert.empty()) {
    std::vector<std::string> args{TEST_SERVER_SCRIPT, folder};
    if (mHttps) {
        args.push_back(cert);
        args.push_back(key);
    }
    mPid = spawnWith("/usr/bin/python3", args, {{"RECORD_REQUESTS", record ? "1" : "0"}}, folder + "/server.out",
                     folder + "/server.err");
    for (int i = 0; i < 1000; ++i) {
        std::string text = readFile(folder + "/port");
        if (!text.empty()) {
            mPort = std::atoi(text.c_str());
            return;
        }
        usleep(10000);
    }
    throw std::runtime_error("the test server did not start: " + readFile(folder + "/server.err"));
}

RecordServer::~RecordServer() {
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        int status = 0;
        waitpid(mPid, &status, 0);
    }
}

std::string RecordServer::url(const std::string& path) const {
    return std::string(mHttps ? "https" : "http") + "://127.0.0.1:" + std::to_string(mPort) + path;
}

void RecordServer::setReply(const std::string& body) const { writeFile(mFolder + "/reply", body); }
void RecordServer::setReply(int number, const std::string& body) const {
    writeFile(mFolder + "/reply-" + std::to_string(number), body);
}

int RecordServer::requestCount() const {
    int n = 0;
    while (access((mFolder + "/request-" + std::to_string(n + 1)).c_str(), F_OK) == 0) ++n;
    return n;
}

std::vector<std::string> RecordServer::requests() const {
    std::vector<std::string> out;
    for (int i = 1, n = requestCount(); i <= n; ++i) out.push_back(readFile(mFolder + "/request-" + std::to_string(i)));
    return out;
}

bool RecordServer::waitForRequests(int count, int timeoutMs) const {
    double end = now() + timeoutMs / 1000.0;
    while (now() < end) {
        if (requestCount() >= count) return true;
        usleep(5000);
    }
    return requestCount() >= count;
}

Child::Child(const std::string& program, const std::vector<std::string>& args,
             const Env& env)
    : mOut(scratchName("out")), mErr(scratchName("err")), mStart(now()) {
    mPid = spawnWith(program, args, env, mOut, mErr);
}

Child::~Child() {
    if (mPid > 0) {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
    }
    unlink(mOut.c_str());
    unlink(mErr.c_str());
}

void Child::signal(int sig) const { kill(mPid, sig); }

RunResult Child::wait() {
    RunResult r;
    int status = 0;
    waitpid(mPid, &status, 0);
    mPid = -1;
    r.seconds = now() - mStart;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(mOut);
    r.err = readFile(mErr);
    return r;
}

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const Env& env) {
    Child child(program, args, env);
    return child.wait();
}

Request parseRequest(const std::string& raw) {
    Request r;
    size_t end = raw.find("\r\n\r\n");
    std::string head = raw.substr(0, end);
    r.body = end == std::string::npos ? std::string() : raw.substr(end + 4);
    size_t pos = 0;
    bool first = true;
    while (pos <= head.size()) {
        size_t next = head.find("\r\n", pos);
        std::string line = head.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        if (first) r.requestLine = line;
        else r.headers.push_back(line);
        first = false;
        if (next == std::string::npos) break;
        pos = next + 2;
    }
    return r;
}

bool makeCertificate(const std::string& folder, std::string& cert, std::string& key) {
    cert = folder + "/cert.pem";
    key = folder + "/key.pem";
    RunResult r = run("/usr/bin/openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    return r.status == 0;
}

}  // namespace ferrytest
