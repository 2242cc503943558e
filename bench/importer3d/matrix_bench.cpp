// 10^7 4x4 multiplies and inverses through MATRIX3D beside the same loops written naively.
#include <benchmark/benchmark.h>

#include "importer3d/Matrix3D.h"

namespace {

constexpr int kCount = 10000000;

struct Naive {
    double m[4][4];
};

Naive naiveMul(const Naive& a, const Naive& b) {
    Naive r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// Gauss-Jordan on the full 4x4, as a plain first attempt would do it.
Naive naiveInverse(const Naive& in) {
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? in.m[i][j] : (j - 4 == i ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::abs(a[r][c]) > std::abs(a[p][c])) p = r;
        for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[p][j]);
        double d = a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c) {
                double f = a[r][c];
                for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
            }
    }
    Naive r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = a[i][j + 4];
    return r;
}

MATRIX3D sample() {
    MATRIX3D m;
    m.SetRotate(POINT3D(0.3f, 0.2f, 0.1f));
    m.Scale(POINT3D(1.5f, 2, 0.5f));
    m.Offset(POINT3D(1, 2, 3));
    return m;
}

Naive naiveSample() {
    MATRIX3D s = sample();
    Naive n;
    for (int i = 0; i < 16; ++i) n.m[i / 4][i % 4] = s.m[i / 4][i % 4];
    return n;
}

// 10^7 rounds of one step on a pair of matrices of type M.
template <class M, class Step>
void rounds(benchmark::State& state, M a, M b, Step step) {
    M acc = a;
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            step(a, b, acc);
            benchmark::DoNotOptimize(acc);
            benchmark::DoNotOptimize(b);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Matrix3DMultiplyInvert(benchmark::State& state) {
    rounds(state, sample(), sample(), [](MATRIX3D& a, MATRIX3D& b, MATRIX3D& acc) {
        acc.SetMul(a, b);
        b.Invert(acc);
    });
}

void BM_NaiveMultiplyInvert(benchmark::State& state) {
    rounds(state, naiveSample(), naiveSample(), [](Naive& a, Naive& b, Naive& acc) {
        acc = naiveMul(a, b);
        b = naiveInverse(acc);
    });
}

// The product feeds the next round, so no round can be skipped.
void BM_Matrix3DMultiply(benchmark::State& state) {
    rounds(state, sample(), sample(), [](MATRIX3D& a, MATRIX3D& b, MATRIX3D& acc) {
        acc.SetMul(a, b);
        a.m[3][0] = acc.m[3][0] * 1e-9;
    });
}

void BM_NaiveMultiply(benchmark::State& state) {
    rounds(state, naiveSample(), naiveSample(), [](Naive& a, Naive& b, Naive& acc) {
        acc = naiveMul(a, b);
        a.m[3][0] = acc.m[3][0] * 1e-9;
    });
}

}  // namespace

BENCHMARK(BM_Matrix3DMultiply)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NaiveMultiply)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Matrix3DMultiplyInvert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NaiveMultiplyInvert)->Unit(benchmark::kMillisecond)->Iterations(1);
