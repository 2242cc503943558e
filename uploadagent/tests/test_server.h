#pragma once
// Test helpers: the recording HTTP(S) server and runs of child processes.
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ferrytest {

using Env = std::map<std::string, std::optional<std::string>>;

class RecordServer {
public:
    // With a certificate and key the server speaks HTTPS.
    explicit RecordServer(const std::string& folder, const std::string& cert = "", const std::string& key = "",
                          bool record = true);
    ~RecordServer();
    int port() const { return mPort; }
    std::string url(const std::string& path = "/upload") const;
    void setReply(const std::string& body) const;            // for every request
    void setReply(int number, const std::string& body) const;  // for request `number`
    // Raw bytes of the requests received so far, in order.
    std::vector<std::string> requests() const;
    int requestCount() const;
    // Waits until `count` requests have been recorded (false after the time-out).
    bool waitForRequests(int count, int timeoutMs) const;

private:
    std::string mFolder;
    bool mHttps;
    pid_t mPid = -1;
    int mPort = 0;
};

struct RunResult {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    std::string out;
    std::string err;
    double seconds = 0;
};

// Starts a program with an argument vector and extra environment (no value unsets).
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args,
          const Env& env);
    ~Child();
    pid_t pid() const { return mPid; }
    RunResult wait();
    void signal(int sig) const;

private:
    pid_t mPid = -1;
    std::string mOut, mErr;
    double mStart = 0;
};

RunResult run(const std::string& program, const std::vector<std::string>& args,
              const Env& env = {});

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
double now();

// Parsed request: head lines and body.
struct Request {
    std::string requestLine;
    std::vector<std::string> headers;
    std::string body;
};
Request parseRequest(const std::string& raw);

// A throw-away certificate for 127.0.0.1, made with the openssl tool.
bool makeCertificate(const std::string& folder, std::string& cert, std::string& key);

}  // namespace ferrytest
