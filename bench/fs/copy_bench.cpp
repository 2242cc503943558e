// Copying a tree of 10^4 small files and one large file (1 GB unless VELMOR_BENCH_BIG_MB says
// otherwise), with the installer's copy and with `cp -a` on the same data.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/foundation/FileSystemUtils.h"
#include "platform/testing/temp_root.h"

extern char** environ;

namespace {

struct Data {
    velmor::testing::TempDir dir;
    std::string tree = dir.file("tree");
    std::string big = dir.file("big");
    int counter = 0;

    Data() {
        ::mkdir(tree.c_str(), 0755);
        std::string block(4096, 'q');
        for (int d = 0; d < 100; ++d) {
            const std::string sub = tree + "/d" + std::to_string(d);
            ::mkdir(sub.c_str(), 0755);
            for (int f = 0; f < 100; ++f) {
                const int fd = ::open((sub + "/f" + std::to_string(f)).c_str(), O_WRONLY | O_CREAT, 0644);
                (void)!::write(fd, block.data(), size_t(512 + (d * 100 + f) % 3584));
                ::close(fd);
            }
        }
        const char* mb = std::getenv("VELMOR_BENCH_BIG_MB");
        const long megabytes = mb ? std::atol(mb) : 1024;
        std::vector<char> chunk(1 << 20);
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 131 + 7);
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0644);
        for (long i = 0; i < megabytes; ++i) {
            chunk[0] = char(i);
            (void)!::write(fd, chunk.data(), chunk.size());
        }
        ::fsync(fd);
        ::close(fd);
    }
    std::string freshTarget() { return dir.file("out" + std::to_string(counter++)); }
};

Data& data() {
    static Data d;
    return d;
}

bool copyTree(const FileSystemPath& from, const FileSystemPath& to) {
    unsigned short mode = 0;
    if (!FileSystemUtilsMac::GetMode(from, mode) || !FileSystemUtilsMac::CreateDirectory(to, mode, true)) return false;
    std::vector<FileSystemPath> children;
    if (!FileSystemUtils::ChildrenForDirectory(from, children)) return false;
    for (const FileSystemPath& child : children) {
        FileSystemPath target(to);
        target.AppendUTF8Segment(child.NameAsUTF8String());
        bool isDir = false;
        FileSystemUtils::IsDirectory(child, isDir);
        if (!(isDir ? copyTree(child, target) : FileSystemUtils::CopyFile(child, target))) return false;
    }
    return true;
}

bool cpA(const std::string& from, const std::string& to) {
    const char* argv[] = {"/bin/cp", "-a", from.c_str(), to.c_str(), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/bin/cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void removeOutside(benchmark::State& state, const std::string& path) {
    state.PauseTiming();
    std::filesystem::remove_all(path);
    ::sync();
    state.ResumeTiming();
}

void BM_TreeInstaller(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        const std::string out = d.freshTarget();
        if (!copyTree(FileSystemPath(d.tree), FileSystemPath(out))) state.SkipWithError("copy failed");
        removeOutside(state, out);
    }
}

void BM_TreeCpA(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        const std::string out = d.freshTarget();
        if (!cpA(d.tree, out)) state.SkipWithError("cp failed");
        removeOutside(state, out);
    }
}

void BM_BigFileInstaller(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        const std::string out = d.freshTarget();
        if (!FileSystemUtils::CopyFile(FileSystemPath(d.big), FileSystemPath(out))) state.SkipWithError("copy failed");
        removeOutside(state, out);
    }
}

void BM_BigFileCpA(benchmark::State& state) {
    Data& d = data();
    for (auto _ : state) {
        const std::string out = d.freshTarget();
        if (!cpA(d.big, out)) state.SkipWithError("cp failed");
        removeOutside(state, out);
    }
}

BENCHMARK(BM_TreeInstaller)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeCpA)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigFileInstaller)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigFileCpA)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
