// String copy, compare, find and case change, and hash-table insert and look-up, each paired
// with the same work on std::u16string and std::unordered_map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "scriptcore/HashTable.h"
#include "scriptcore/InitTerm.h"
#include "scriptcore/String.h"

using QzCore::String;

namespace {

// The library must run before anything allocates from its heap.
struct LibraryStart {
    LibraryStart() { QzCore::InitTerm::init(); }
    ~LibraryStart() { QzCore::InitTerm::exit(); }
} gLibraryStart;

std::u16string sample(int n)
{
    std::u16string s;
    const char16_t* words = u"The quick brown Fox jumps over the lazy dog; ";
    while (int(s.size()) < n)
        s += words;
    s.resize(std::size_t(n));
    return s;
}

String toQz(const std::u16string& s)
{
    return String(s.c_str(), int(s.size()));
}

void QzCopy(benchmark::State& state)
{
    String s = toQz(sample(int(state.range(0))));
    for (auto _ : state) {
        String copy = s;
        benchmark::DoNotOptimize(copy);
    }
}

void StdCopy(benchmark::State& state)
{
    std::u16string s = sample(int(state.range(0)));
    for (auto _ : state) {
        std::u16string copy = s;
        benchmark::DoNotOptimize(copy);
    }
}

void QzCompare(benchmark::State& state)
{
    std::u16string base = sample(int(state.range(0)));
    String a = toQz(base);
    base.back() = u'!';
    String b = toQz(base);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.cmp(b));
}

void StdCompare(benchmark::State& state)
{
    std::u16string a = sample(int(state.range(0)));
    std::u16string b = a;
    b.back() = u'!';
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}

void QzFind(benchmark::State& state)
{
    std::u16string base = sample(int(state.range(0)));
    base += u"needle";
    String s = toQz(base);
    String needle("needle");
    for (auto _ : state)
        benchmark::DoNotOptimize(s.find(needle));
}

void StdFind(benchmark::State& state)
{
    std::u16string s = sample(int(state.range(0)));
    s += u"needle";
    std::u16string needle = u"needle";
    for (auto _ : state)
        benchmark::DoNotOptimize(s.find(needle));
}

// Copy, then upper-case the copy.
void QzToUpper(benchmark::State& state)
{
    String s = toQz(sample(int(state.range(0))));
    for (auto _ : state) {
        String copy = s;
        copy.toUpper();
        benchmark::DoNotOptimize(copy.units());
    }
}

void StdToUpper(benchmark::State& state)
{
    std::u16string s = sample(int(state.range(0)));
    for (auto _ : state) {
        std::u16string copy = s;
        std::transform(copy.begin(), copy.end(), copy.begin(),
                       [](char16_t c) { return char16_t(std::towupper(wint_t(c))); });
        benchmark::DoNotOptimize(copy.data());
    }
}

std::vector<std::u16string> keys(int n)
{
    std::vector<std::u16string> k;
    k.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        std::string s = "propertyName" + std::to_string(int64_t(i) * 7919 % n);
        k.emplace_back(s.begin(), s.end());
    }
    return k;
}

std::vector<String> qzKeys(int n)
{
    std::vector<String> k;
    for (auto& s : keys(n))
        k.push_back(toQz(s));
    return k;
}

void QzHashInsert(benchmark::State& state)
{
    auto k = qzKeys(int(state.range(0)));
    for (auto _ : state) {
        QzCore::HashTable t;
        for (std::size_t i = 0; i < k.size(); ++i)
            t.set(k[i], intptr_t(i + 1));
        benchmark::DoNotOptimize(t.count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdHashInsert(benchmark::State& state)
{
    auto k = keys(int(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<std::u16string, intptr_t> t;
        for (std::size_t i = 0; i < k.size(); ++i)
            t[k[i]] = intptr_t(i + 1);
        benchmark::DoNotOptimize(t.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void QzHashLookup(benchmark::State& state)
{
    auto k = qzKeys(int(state.range(0)));
    QzCore::HashTable t;
    for (std::size_t i = 0; i < k.size(); ++i)
        t.set(k[i], intptr_t(i + 1));
    for (auto _ : state) {
        intptr_t sum = 0;
        for (auto& key : k)
            sum += t.find(key);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StdHashLookup(benchmark::State& state)
{
    auto k = keys(int(state.range(0)));
    std::unordered_map<std::u16string, intptr_t> t;
    for (std::size_t i = 0; i < k.size(); ++i)
        t[k[i]] = intptr_t(i + 1);
    for (auto _ : state) {
        intptr_t sum = 0;
        for (auto& key : k)
            sum += t.find(key)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(QzCopy)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(StdCopy)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(QzCompare)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(StdCompare)->Arg(8)->Arg(64)->Arg(1024);
BENCHMARK(QzFind)->Arg(64)->Arg(1024);
BENCHMARK(StdFind)->Arg(64)->Arg(1024);
BENCHMARK(QzToUpper)->Arg(64)->Arg(1024);
BENCHMARK(StdToUpper)->Arg(64)->Arg(1024);
BENCHMARK(QzHashInsert)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(StdHashInsert)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(QzHashLookup)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(StdHashLookup)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
