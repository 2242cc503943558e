// Importing the largest corpus file 100 times: the Meshport import alone, lib3ds's read plus the
// import, and `assimp info` on the same file (a process per load, as the tool is used).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/hosts/e3d/Session.h"

namespace {

std::string largestCorpusFile() {
    std::string best;
    off_t size = -1;
    DIR* d = opendir(CORPUS_3DS);
    if (!d) return best;
    while (dirent* e = readdir(d)) {
        std::string path = std::string(CORPUS_3DS) + "/" + e->d_name;
        struct stat st;
        if (path.size() > 4 && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > size &&
            (path.substr(path.size() - 4) == ".3ds" || path.substr(path.size() - 4) == ".3DS"))
            best = path, size = st.st_size;
    }
    closedir(d);
    return best;
}

void BM_MeshportImport(benchmark::State& state) {
    std::string file = largestCorpusFile();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            // A fresh model each round: the importer changes it in place.
            state.PauseTiming();
            hostkit::e3d::Model model;
            model.load3ds(file);
            auto session = std::make_unique<hostkit::e3d::Session>(MESHPORT_PLUGIN);
            session->registerPlugin();
            state.ResumeTiming();
            benchmark::DoNotOptimize(session->import(model.model()));
            state.PauseTiming();
            session.reset();
            state.ResumeTiming();
        }
    }
}

void BM_Lib3dsReadAndImport(benchmark::State& state) {
    std::string file = largestCorpusFile();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            hostkit::e3d::Model model;
            model.load3ds(file);
            hostkit::e3d::Session session(MESHPORT_PLUGIN);
            session.registerPlugin();
            benchmark::DoNotOptimize(session.import(model.model()));
        }
    }
}

void BM_AssimpInfo(benchmark::State& state) {
    std::string file = largestCorpusFile();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            pid_t pid = fork();
            if (pid == 0) {
                int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                execlp("assimp", "assimp", "info", file.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                state.SkipWithError("assimp info failed");
                return;
            }
        }
    }
}

}  // namespace

BENCHMARK(BM_MeshportImport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Lib3dsReadAndImport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AssimpInfo)->Unit(benchmark::kMillisecond)->Iterations(1);
