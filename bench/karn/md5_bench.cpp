// MD5 of 100 MB through velmor::md5 beside the system's md5sum over the same bytes in a file.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/md5.h"
#include "platform/testing/temp_root.h"

extern char** environ;

namespace {

constexpr size_t kSize = 100 * 1000 * 1000;

const std::string& data() {
    static const std::string bytes = [] {
        std::string b(kSize, '\0');
        std::mt19937_64 random(1);
        for (size_t i = 0; i + 8 <= b.size(); i += 8) {
            uint64_t v = random();
            std::memcpy(&b[i], &v, 8);
        }
        return b;
    }();
    return bytes;
}

void BM_VelmorMD5(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(velmor::md5(data().data(), data().size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_Md5sum(benchmark::State& state) {
    velmor::testing::TempDir dir;
    std::string file = dir.file("data");
    std::ofstream(file, std::ios::binary).write(data().data(), std::streamsize(data().size()));
    for (auto _ : state) {
        char const* argv[] = {"/usr/bin/md5sum", file.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("md5sum could not be started");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

BENCHMARK(BM_VelmorMD5)->Name("MD5_100MB/velmor")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Md5sum)->Name("MD5_100MB/md5sum")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
