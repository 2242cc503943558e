// Variant copy and assignment, and Array append and indexed read at 10^6 elements, each beside
// the same work on std::vector<std::variant<...>>.
#include <benchmark/benchmark.h>

#include <string>
#include <variant>
#include <vector>

#include "scriptcore/Array.h"
#include "scriptcore/InitTerm.h"
#include "scriptcore/Variant.h"

namespace {

using StdValue = std::variant<std::monostate, bool, double, std::string>;

constexpr int kElements = 1000000;

struct Library {
    Library() { QzCore::InitTerm::init(); }
    ~Library() { QzCore::InitTerm::exit(); }
};

Library& library()
{
    static Library instance;
    return instance;
}

void VariantCopyNumber(benchmark::State& state)
{
    library();
    QzCore::Variant source(3.25);
    for (auto _ : state) {
        QzCore::Variant copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(VariantCopyNumber);

void StdVariantCopyNumber(benchmark::State& state)
{
    StdValue source = 3.25;
    for (auto _ : state) {
        StdValue copy(source);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(StdVariantCopyNumber);

void VariantAssignString(benchmark::State& state)
{
    library();
    QzCore::Variant source("a text of some forty characters in length");
    QzCore::Variant target;
    for (auto _ : state) {
        target = source;
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(VariantAssignString);

void StdVariantAssignString(benchmark::State& state)
{
    StdValue source = std::string("a text of some forty characters in length");
    StdValue target;
    for (auto _ : state) {
        target = source;
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(StdVariantAssignString);

void ArrayAppend(benchmark::State& state)
{
    library();
    for (auto _ : state) {
        QzCore::Array a;
        for (int i = 0; i < kElements; ++i)
            a += QzCore::Variant(double(i));
        benchmark::DoNotOptimize(a.length());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(ArrayAppend)->Unit(benchmark::kMillisecond);

void StdVectorAppend(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<StdValue> v;
        for (int i = 0; i < kElements; ++i)
            v.emplace_back(double(i));
        benchmark::DoNotOptimize(v.size());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(StdVectorAppend)->Unit(benchmark::kMillisecond);

void ArrayIndexedRead(benchmark::State& state)
{
    library();
    QzCore::Array a;
    for (int i = 0; i < kElements; ++i)
        a += QzCore::Variant(double(i));
    const QzCore::Array& reader = a;
    for (auto _ : state) {
        double sum = 0;
        for (unsigned i = 0; i < unsigned(kElements); ++i)
            sum += reader[i].getDouble();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(ArrayIndexedRead)->Unit(benchmark::kMillisecond);

void StdVectorIndexedRead(benchmark::State& state)
{
    std::vector<StdValue> v;
    for (int i = 0; i < kElements; ++i)
        v.emplace_back(double(i));
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < v.size(); ++i)
            sum += std::get<double>(v[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(StdVectorIndexedRead)->Unit(benchmark::kMillisecond);

}  // namespace
