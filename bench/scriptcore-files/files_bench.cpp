// Reading a UTF-8 text file (100 MB unless VELMOR_BENCH_FILE_MB says otherwise, made in a
// temporary folder at start) line by line: the core's File::readln beside std::getline with each
// line converted to a core string by the UTF-8 encoder. The ratio is readln's time over getline's.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "scriptcore/Encoder.h"
#include "scriptcore/File.h"
#include "scriptcore/InitTerm.h"
#include "scriptcore/StringFormat.h"

namespace {

struct TextFile {
    std::string folder;
    std::string path;
    int64_t bytes = 0;

    TextFile()
    {
        QzCore::InitTerm::init();
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmor-files-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return;
        folder = pattern;
        path = folder + "/text.txt";
        const char* mb = getenv("VELMOR_BENCH_FILE_MB");
        int64_t target = int64_t(mb && atoi(mb) > 0 ? atoi(mb) : 100) << 20;
        const char* pieces[] = {"the ", "quick ", "brown ", "fox ", "caf\xC3\xA9 ", "na\xC3\xAFve ",
                                "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 ", "\xE4\xB8\xAD\xE6\x96\x87 ",
                                "\xE2\x82\xAC" "42 ", "12345 ", "over the lazy dog."};
        std::mt19937 rng(7);
        std::ofstream out(path, std::ios::binary);
        std::string line;
        while (bytes < target) {
            line.clear();
            int words = 4 + int(rng() % 16);
            for (int i = 0; i < words; ++i)
                line += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
            line += '\n';
            out << line;
            bytes += int64_t(line.size());
        }
    }
    ~TextFile()
    {
        if (!path.empty())
            unlink(path.c_str());
        if (!folder.empty())
            rmdir(folder.c_str());
        QzCore::InitTerm::exit();
    }
};

TextFile& textFile()
{
    static TextFile file;
    return file;
}

void BM_FileReadln(benchmark::State& state)
{
    TextFile& text = textFile();
    for (auto _ : state) {
        QzCore::File file(QzCore::FileSpec(QzCore::fromPlatform(text.path.c_str()), true));
        file.setEncoding(QzCore::String("UTF-8"));
        if (file.open(QzCore::String("r")) != 0) {
            state.SkipWithError("cannot open the text file");
            return;
        }
        QzCore::String line;
        int64_t lines = 0;
        while (file.readln(line) == 0)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * text.bytes);
}
BENCHMARK(BM_FileReadln)->Unit(benchmark::kMillisecond);

void BM_GetlineAndConvert(benchmark::State& state)
{
    TextFile& text = textFile();
    const QzCore::Encoder* utf8 = QzCore::Encoder::getUtf8();
    for (auto _ : state) {
        std::ifstream in(text.path, std::ios::binary);
        std::string bytes;
        QzCore::String line;
        int64_t lines = 0;
        while (std::getline(in, bytes)) {
            QzCore::StringFormat::decode(line, bytes.data(), int(bytes.size()), utf8);
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * text.bytes);
}
BENCHMARK(BM_GetlineAndConvert)->Unit(benchmark::kMillisecond);

}  // namespace
