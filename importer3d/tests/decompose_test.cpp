#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "importer3d/Decompose.h"
#include "importer3d/Matrix3D.h"
#include "importer3d/Quat.h"
#include "importer3d/tests/PythonPeer.h"
#include "platform/hosts/common/Journal.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

struct Case {
    const char* name;
    double m[3][3];
};

// Column-form 3x3 parts: reflections, shears, a rank-2 and a rank-1 matrix.
const Case kCases[] = {
    {"mirror x", {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"mirror with rotation", {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}},
    {"shear xy", {{1, 0.5, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"shear all", {{2, 0.7, -0.3}, {0.1, 1.5, 0.9}, {-0.4, 0.2, 0.8}}},
    {"reflected shear", {{1, 2, 0}, {0, 1, 0}, {0, 0, -3}}},
    {"rank 2", {{1, 0, 0}, {0, 2, 0}, {0, 0, 0}}},
    {"rank 1", {{1, 2, 3}, {2, 4, 6}, {1, 2, 3}}},
};

MATRIX3D diag(double a, double b, double c, double d) {
    MATRIX3D m;
    m.m[0][0] = a, m.m[1][1] = b, m.m[2][2] = c, m.m[3][3] = d;
    return m;
}
}  // namespace

TEST(Decompose, PolarFactorsRecombineAndMatchNumpy) {
    std::string script = "import numpy as np\nout=[]\n";
    for (const auto& c : kCases) {
        script += "M=np.array([";
        for (auto& row : c.m) script += "[" + hostkit::number(row[0]) + "," + hostkit::number(row[1]) + "," + hostkit::number(row[2]) + "],";
        script += "])\nU,s,Vt=np.linalg.svd(M)\nout += list((U@Vt).flatten()) + list((Vt.T@np.diag(s)@Vt).flatten())\n";
    }
    script += "print(' '.join(repr(float(v)) for v in out))\n";
    std::string text;
    ASSERT_TRUE(meshport_test::runPython(script, text)) << text;
    auto v = meshport_test::numbers(text);
    ASSERT_EQ(v.size(), std::size(kCases) * 18);
    for (size_t n = 0; n < std::size(kCases); ++n) {
        const Case& c = kCases[n];
        SCOPED_TRACE(c.name);
        HMatrix M = {}, Q, S;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) M[i][j] = c.m[i][j];
        M[3][3] = 1;
        double det = polar_decomp(M, Q, S);
        double trueDet = M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) - M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                         M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
        if (trueDet != 0) {
            EXPECT_EQ(det < 0, trueDet < 0);
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double qs = Q[i][0] * S[0][j] + Q[i][1] * S[1][j] + Q[i][2] * S[2][j];
                EXPECT_NEAR(qs, M[i][j], 1e-9) << i << "," << j;
                double qtq = Q[0][i] * Q[0][j] + Q[1][i] * Q[1][j] + Q[2][i] * Q[2][j];
                EXPECT_NEAR(qtq, i == j ? 1 : 0, 1e-9);
                EXPECT_EQ(S[i][j], S[j][i]);
                if (trueDet != 0) {  // the factors are unique only for a regular matrix
                    EXPECT_NEAR(Q[i][j], v[n * 18 + size_t(i * 3 + j)], 1e-9);
                    EXPECT_NEAR(S[i][j], v[n * 18 + 9 + size_t(i * 3 + j)], 1e-9);
                }
            }
    }
}

TEST(Decompose, SpectralAndAffineParts) {
    HMatrix S = {{2, 1, 0, 0}, {1, 2, 0, 0}, {0, 0, 5, 0}, {0, 0, 0, 1}}, U;
    Quat k = spect_decomp(S, U);
    std::vector<double> ev = {k.x, k.y, k.z};
    std::sort(ev.begin(), ev.end());
    EXPECT_NEAR(ev[0], 1, 1e-12);
    EXPECT_NEAR(ev[1], 3, 1e-12);
    EXPECT_NEAR(ev[2], 5, 1e-12);

    MATRIX3D rz;
    rz.SetRotateZ(0.8);
    rz.Offset(POINT3D(1, 2, 3));
    AFFINEPARTS parts;
    rz.AffineDecompose(parts);
    EXPECT_EQ(parts.f, 1);
    EXPECT_NEAR(parts.t.y, 2, 1e-6);
    MATRIX3D back;
    back.AffineCompose(parts);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(back.m[r][c], rz.m[r][c], 1e-6);

    MATRIX3D scaled;
    scaled.SetScale(POINT3D(2, 3, 4));
    scaled.RotateX(0.4);
    scaled.AffineDecompose(parts);
    back.AffineCompose(parts);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(back.m[r][c], scaled.m[r][c], 1e-5);

    MATRIX3D mirror;
    mirror.SetScale(POINT3D(1, 1, -1));
    mirror.AffineDecompose(parts);
    EXPECT_EQ(parts.f, -1);
    EXPECT_EQ(diag(-1, 1, 1, 1).Sign(), -1);
    EXPECT_EQ(MATRIX3D().Sign(), 1);

    HAFFINEPARTS hp, inv;
    HMatrix h;
    MtoH(&scaled, h);
    decomp_affine(h, &hp);
    invert_affine(&hp, &inv);
    EXPECT_NEAR(inv.k.x * hp.k.x, 1, 1e-9);
    EXPECT_NEAR(inv.q.w, hp.q.w, 1e-12);
}

TEST(Decompose, SimpleTransforms) {
    MATRIX3D s;
    s.SetScale(POINT3D(2, 3, 4));
    _point3d t, r, sc, sh;
    _point4d p{9, 9, 9, 9};
    ASSERT_EQ(s.Decompose(&t, &r, &sc, &sh, &p), 1);
    EXPECT_EQ(sc.x, 2);
    EXPECT_EQ(sc.y, 3);
    EXPECT_EQ(sc.z, 4);
    EXPECT_EQ(sh.x, 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(p.w, 0);

    ASSERT_EQ(diag(-1, 1, 1, 1).Decompose(nullptr, &r, &sc, nullptr, nullptr), 1);
    EXPECT_EQ(sc.x, -1);
    EXPECT_EQ(sc.y, -1);
    EXPECT_EQ(sc.z, -1);
    EXPECT_DOUBLE_EQ(r.x, kPi);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.z, 0);

    _point3d untouched(7, 7, 7);
    EXPECT_EQ(diag(1, 1, 1, 0).Decompose(nullptr, nullptr, &untouched, nullptr, nullptr), 0);
    EXPECT_EQ(untouched.x, 7);
    EXPECT_EQ(diag(1, 0, 1, 1).Decompose(nullptr, nullptr, &untouched, nullptr, nullptr), 0);
    EXPECT_EQ(diag(2, 2, 2, 2).GetScale(), POINT3D(1, 1, 1));

    MATRIX3D rot;
    rot.SetRotate(POINT3D(0.1f, 0.2f, 0.3f));
    POINT3D angles;
    rot.GetRotate(angles);
    EXPECT_NEAR(angles.x, 0.1, 1e-6);
    EXPECT_NEAR(angles.y, 0.2, 1e-6);
    EXPECT_NEAR(angles.z, 0.3, 1e-6);
    POINT3D fromQuat{QUAT(rot)};
    EXPECT_NEAR(fromQuat.z, 0.3, 1e-6);

    // Shear and perspective come out as built.
    MATRIX3D sheared;
    sheared.m[1][0] = 0.5;  // row1 += 0.5 row0
    sheared.m[0][3] = 0.25;
    POINT3D shear;
    POINT4D persp;
    ASSERT_EQ(sheared.Decompose(nullptr, nullptr, nullptr, &shear, &persp), 1);
    EXPECT_NEAR(shear.x, 0.5, 1e-7);
    EXPECT_NEAR(persp.x, 0.25, 1e-7);
}

TEST(Decompose, PartsRecordsConvertBothWays) {
    HAFFINEPARTS wide{{1.5, 2.5, 3.5, 9}, {0.1, 0.2, 0.3, 0.9}, {0.4, 0.5, 0.6, 0.7}, {2, 3, 4, 9}, -1};
    AFFINEPARTS narrow;
    Convert(wide, narrow);
    EXPECT_EQ(narrow.t, POINT3D(1.5f, 2.5f, 3.5f));
    EXPECT_EQ(narrow.q.x, 0.1f);
    EXPECT_EQ(narrow.q.w, 0.9f);
    EXPECT_EQ(narrow.u.z, 0.6f);
    EXPECT_EQ(narrow.k, POINT3D(2, 3, 4));
    EXPECT_EQ(narrow.f, -1.0f);
    HAFFINEPARTS back;
    std::memset(static_cast<void*>(&back), 0x7F, sizeof back);
    Convert(narrow, back);
    EXPECT_EQ(back.t.w, 0.0);  // the two w the float record has not are zero
    EXPECT_EQ(back.k.w, 0.0);
    EXPECT_EQ(back.t.x, 1.5);
    EXPECT_EQ(back.q.w, double(0.9f));
    EXPECT_EQ(back.f, -1.0);
    AFFINEPARTS fresh;  // the constructor's rotations
    EXPECT_EQ(fresh.q.z, 1.0f);
    EXPECT_EQ(fresh.q.w, 0.0f);
    EXPECT_EQ(fresh.u.z, 1.0f);
    EXPECT_EQ(fresh.u.w, 0.0f);
}
