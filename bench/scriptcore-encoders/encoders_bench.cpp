// UTF-8 to UTF-16 and back on 1 MB of mixed text, by the core's UTF-8 encoder and by iconv.
// "Core" converts into a ready buffer as iconv does; "String" is the whole string conversion
// (length, allocation and conversion).
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "scriptcore/Encoder.h"
#include "scriptcore/InitTerm.h"
#include "scriptcore/StringFormat.h"

namespace {

struct Library {
    Library() {
        QzCore::InitTerm::init();
        if (!QzCore::Encoder::getUtf8()) QzEncoderSetup(true);
    }
};

// About 1 MB of UTF-8: mostly ASCII words with Latin, Greek, CJK and emoji mixed in.
const std::string& mixedText() {
    static const std::string text = [] {
        const char* pieces[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "\n", "caf\xC3\xA9 ", "na\xC3\xAFve ",
                                "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1 ", "\xE4\xB8\xAD\xE6\x96\x87 ",
                                "\xE2\x82\xAC" "42 ", "\xF0\x9F\x98\x80 ", "12345 ", "over the lazy dog. "};
        std::mt19937 rng(1);
        std::string s;
        while (s.size() < (1u << 20)) s += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        return s;
    }();
    return text;
}

std::u16string mixedUnits() {
    static Library library;
    QzCore::String s;
    QzCore::StringFormat::decode(s, mixedText().data(), static_cast<int>(mixedText().size()), QzCore::Encoder::getUtf8());
    return std::u16string(s.units(), static_cast<size_t>(s.length()));
}

void BM_Utf8ToUtf16_Core(benchmark::State& state) {
    static Library library;
    const std::string& in = mixedText();
    const QzCore::Encoder* utf8 = QzCore::Encoder::getUtf8();
    std::vector<char16_t> out(in.size());
    for (auto _ : state) {
        int srcLen = static_cast<int>(in.size()), dstLen = static_cast<int>(out.size());
        utf8->toUnicode(in.data(), srcLen, out.data(), dstLen, false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Utf8ToUtf16_String(benchmark::State& state) {
    static Library library;
    const std::string& in = mixedText();
    QzCore::String s;
    for (auto _ : state) {
        QzCore::StringFormat::decode(s, in.data(), static_cast<int>(in.size()), QzCore::Encoder::getUtf8());
        benchmark::DoNotOptimize(s.units());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Utf8ToUtf16_Iconv(benchmark::State& state) {
    const std::string& in = mixedText();
    std::vector<char16_t> out(in.size());
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : state) {
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = reinterpret_cast<char*>(out.data());
        size_t dstLeft = out.size() * 2;
        iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Utf16ToUtf8_Core(benchmark::State& state) {
    static Library library;
    std::u16string in = mixedUnits();
    const QzCore::Encoder* utf8 = QzCore::Encoder::getUtf8();
    std::vector<char> out(in.size() * 3);
    for (auto _ : state) {
        int srcLen = static_cast<int>(in.size()), dstLen = static_cast<int>(out.size());
        utf8->toMBCS(in.data(), srcLen, out.data(), dstLen, false);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mixedText().size()));
}

void BM_Utf16ToUtf8_String(benchmark::State& state) {
    static Library library;
    std::u16string units = mixedUnits();
    QzCore::String s(units.c_str(), static_cast<int>(units.size()));
    for (auto _ : state) {
        const char* bytes = nullptr;
        int n = 0;
        QzCore::StringFormat::encode(s, bytes, n, QzCore::Encoder::getUtf8());
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mixedText().size()));
}

void BM_Utf16ToUtf8_Iconv(benchmark::State& state) {
    std::u16string in = mixedUnits();
    std::vector<char> out(in.size() * 3);
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    for (auto _ : state) {
        char* src = reinterpret_cast<char*>(in.data());
        size_t srcLeft = in.size() * 2;
        char* dst = out.data();
        size_t dstLeft = out.size();
        iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * mixedText().size()));
}

}  // namespace

BENCHMARK(BM_Utf8ToUtf16_Core);
BENCHMARK(BM_Utf8ToUtf16_String);
BENCHMARK(BM_Utf8ToUtf16_Iconv);
BENCHMARK(BM_Utf16ToUtf8_Core);
BENCHMARK(BM_Utf16ToUtf8_String);
BENCHMARK(BM_Utf16ToUtf8_Iconv);
