// Many small files and one large file, uploaded by Logferry and by curl -F to the same local
// server. Counters: files per second, MB/s and the peak memory of the uploading process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "uploadagent/tests/test_server.h"

extern char** environ;

namespace {

struct Scratch {
    Scratch() {
        char pattern[] = "/tmp/logferry-bench-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
        path = pattern;
        for (const char* d : {"home", "root", "logs", "server"}) std::filesystem::create_directories(path + "/" + d);
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    std::string path;
};

void makeFiles(const std::string& folder, int count, size_t bytes) {
    std::string data(bytes, 'x');
    for (size_t i = 0; i < bytes; i += 61) data[i] = '\n';
    for (int i = 0; i < count; ++i) {
        std::ofstream out(folder + "/bench_" + std::to_string(i) + ".log", std::ios::binary);
        out << data;
    }
}

// Runs a program and returns its peak resident memory in bytes.
long runMeasured(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    envText.insert(envText.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp, argv;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> a = args;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
    return usage.ru_maxrss * 1024;
}

void upload(benchmark::State& state, bool agent, int files, size_t bytes) {
    Scratch scratch;
    std::string logs = scratch.path + "/logs";
    ferrytest::RecordServer server(scratch.path + "/server", "", "", false);
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        makeFiles(logs, files, bytes);
        std::string config = scratch.path + "/curl.cfg";
        if (!agent) {
            std::ofstream cfg(config);
            for (int i = 0; i < files; ++i) {
                if (i) cfg << "next\n";
                cfg << "url = \"" << server.url() << "\"\nform = \"logfile=@" << logs << "/bench_" << i
                    << ".log\"\nheader = \"Expect:\"\nsilent\noutput = \"/dev/null\"\n";
            }
        }
        state.ResumeTiming();
        if (agent) {
            peak = runMeasured({LOGFERRY_BINARY, "--noLock", "--logDir=" + logs, "--receiverURL=" + server.url()},
                               {"HOME=" + scratch.path + "/home", "VELMOR_SYSTEM_ROOT=" + scratch.path + "/root"});
        } else {
            peak = runMeasured({"/usr/bin/curl", "-K", config}, {});
        }
        state.PauseTiming();
        for (auto& e : std::filesystem::directory_iterator(logs)) std::filesystem::remove(e.path());
        state.ResumeTiming();
    }
    state.counters["files_per_s"] = benchmark::Counter(double(files), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB_per_s"] =
        benchmark::Counter(double(files) * double(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = double(peak) / 1e6;
}

void BM_ManyFiles_Logferry(benchmark::State& s) { upload(s, true, 1000, 100 * 1000); }
void BM_ManyFiles_CurlF(benchmark::State& s) { upload(s, false, 1000, 100 * 1000); }
void BM_LargeFile_Logferry(benchmark::State& s) { upload(s, true, 1, 500u * 1000 * 1000); }
void BM_LargeFile_CurlF(benchmark::State& s) { upload(s, false, 1, 500u * 1000 * 1000); }

}  // namespace

BENCHMARK(BM_ManyFiles_Logferry)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ManyFiles_CurlF)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LargeFile_Logferry)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LargeFile_CurlF)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
