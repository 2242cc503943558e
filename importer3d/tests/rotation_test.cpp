#include <gtest/gtest.h>

#include <cmath>

#include "importer3d/Decompose.h"
#include "importer3d/Matrix3D.h"
#include "importer3d/Quat.h"
#include "importer3d/tests/PythonPeer.h"
#include "platform/hosts/common/Journal.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

void expectQuat(const QUAT& q, float x, float y, float z, float w, float tol = 1e-6f) {
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
    EXPECT_NEAR(q.w, w, tol);
}

QUAT unit(float x, float y, float z, float w) {
    QUAT q(x, y, z, w);
    q.Normalize();
    return q;
}

struct EulerOrder {
    const char* axes;
    int code;  // the code GetEulerAngles takes
};

// The 24 orders by the code table: low byte the sequence, 0x100 rotating axes.
const char* kSequences[12] = {"XYZ", "XYX", "XZY", "XZX", "YZX", "YZY", "YXZ", "YXY", "ZXY", "ZXZ", "ZYX", "ZYZ"};
}  // namespace

TEST(Quat, MatrixConversionsAndEdgeCases) {
    MATRIX3D z;
    z.SetRotateZ(kPi / 2);
    QUAT q(z);
    expectQuat(q, 0, 0, -0.7071068f, 0.7071068f);
    MATRIX3D back;
    back.SetRotate(q);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(back.m[r][c], z.m[r][c], 1e-6);
    QUAT inv(0, 0, 0, 2);
    inv.Invert();
    expectQuat(inv, 0, 0, 0, 0.5f);
    QUAT zero(0, 0, 0, 0);
    zero.Invert();
    expectQuat(zero, 0, 0, 0, 0);
    ANGLEAXIS none(QUAT(0, 0, 0, 1));
    EXPECT_EQ(none.x, 1);
    EXPECT_EQ(none.angle, 0);
    ANGLEAXIS quarter(QUAT(0, 0, 0.7071068f, 0.7071068f));
    EXPECT_NEAR(quarter.z, 1, 1e-6);
    EXPECT_NEAR(quarter.angle, kPi / 2, 1e-6);
    EXPECT_EQ(convEulTypes(0x100 | 10), 1);
    EXPECT_EQ(convEulTypes(12), 0);
    POINT3D e = QUAT(0, 0, 0, 1).GetEulerAngles(0);
    EXPECT_EQ(e, POINT3D(0, 0, 0));
    // The matrix of the angle-axis value of q is the transpose of q's matrix.
    QUAT r = unit(0.3f, -0.2f, 0.5f, 0.8f);
    MATRIX3D qm, am;
    qm.SetRotate(r);
    am.SetRotate(ANGLEAXIS(r));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(am.m[i][j], qm.m[j][i], 1e-6);
    // Round trips for rotations in every branch of the matrix-to-quaternion conversion.
    for (QUAT s : {unit(0.9f, 0.1f, 0.1f, 0.1f), unit(0.1f, 0.9f, 0.2f, 0.1f), unit(0.1f, 0.2f, 0.9f, 0.1f), r}) {
        MATRIX3D m;
        m.SetRotate(s);
        QUAT t(m);
        float sign = (t.x * s.x + t.y * s.y + t.z * s.z + t.w * s.w) < 0 ? -1.0f : 1.0f;
        expectQuat(t, sign * s.x, sign * s.y, sign * s.z, sign * s.w, 1e-6f);
        QUAT d;
        m.GetRotate(d);
        sign = (d.x * s.x + d.y * s.y + d.z * s.z + d.w * s.w) < 0 ? -1.0f : 1.0f;
        expectQuat(d, sign * s.x, sign * s.y, sign * s.z, sign * s.w, 1e-5f);
    }
}

TEST(Quat, ProductsAndDivision) {
    QUAT a = unit(0.1f, 0.2f, 0.3f, 0.9f), b = unit(-0.4f, 0.1f, 0.2f, 0.7f);
    MATRIX3D ma, mb, mab;
    ma.SetRotate(a);
    mb.SetRotate(b);
    mab.SetRotate(a * b);
    // The stored matrices are the column-form ones, so the product's matrix is ma * mb.
    MATRIX3D expected = ma * mb;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(mab.m[i][j], expected.m[i][j], 1e-6);
    QUAT back = (a * b) / b;
    float sign = (back.x * a.x + back.w * a.w + back.y * a.y + back.z * a.z) < 0 ? -1.0f : 1.0f;
    expectQuat(back, sign * a.x, sign * a.y, sign * a.z, sign * a.w, 1e-6f);
    expectQuat(Qt_Scale(a, 2), 2 * a.x, 2 * a.y, 2 * a.z, 2 * a.w);
}

TEST(Quat, InterpolationAgreesWithNumpySlerp) {
    QUAT a = unit(0.1f, 0.2f, 0.3f, 0.9f), b = unit(0.5f, -0.1f, 0.4f, 0.6f);
    EXPECT_GT(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w, 0);
    expectQuat(QUAT(0, a, b, 0), a.x, a.y, a.z, a.w);
    expectQuat(QUAT(1, a, b, 0), b.x, b.y, b.z, b.w);
    QUAT neg(-a.x, -a.y, -a.z, -a.w);
    expectQuat(QUAT(0.5f, a, neg, 0), a.x, a.y, a.z, a.w);
    std::string script = "import numpy as np\n";
    script += "a=np.array([" + hostkit::number(a.x) + "," + hostkit::number(a.y) + "," + hostkit::number(a.z) + "," + hostkit::number(a.w) + "])\n";
    script += "b=np.array([" + hostkit::number(b.x) + "," + hostkit::number(b.y) + "," + hostkit::number(b.z) + "," + hostkit::number(b.w) + "])\n";
    script += R"(out=[]
th=np.arccos(np.dot(a,b))
for spins in (0,1):
  for t in np.linspace(0,1,9):
    ph=th+spins*np.pi
    out += list((np.sin(th-t*ph)*a+np.sin(t*ph)*b)/np.sin(th))
print(' '.join(repr(float(v)) for v in out))
)";
    std::string text;
    ASSERT_TRUE(meshport_test::runPython(script, text)) << text;
    auto v = meshport_test::numbers(text);
    ASSERT_EQ(v.size(), 72u);
    for (int spins = 0; spins < 2; ++spins)
        for (int i = 0; i < 9; ++i) {
            QUAT q(float(i / 8.0), a, b, spins);
            const double* e = v.data() + (spins * 9 + i) * 4;
            expectQuat(q, float(e[0]), float(e[1]), float(e[2]), float(e[3]), 2e-6f);
            if (spins == 0) {
                EXPECT_NEAR(q.Length(), 1, 1e-5);  // stays on the unit sphere
            }
        }
}

TEST(Quat, AllEulerOrdersMatchNumpyAndRoundTrip) {
const double angles[3] = {0.3, -0.7, 1.1};
    std::string script = "import numpy as np\n" R"(
def R(axis,a):
  c,s=np.cos(a),np.sin(a)
  m={'X':[[1,0,0],[0,c,-s],[0,s,c]],'Y':[[c,0,s],[0,1,0],[-s,0,c]],'Z':[[c,-s,0],[s,c,0],[0,0,1]]}[axis]
  return np.array(m)
out=[]
for seq in ['XYZ','XYX','XZY','XZX','YZX','YZY','YXZ','YXY','ZXY','ZXZ','ZYX','ZYZ']:
  for rot in (0,1):
    a,b,c=0.3,-0.7,1.1
    if rot: M=R(seq[0],a)@R(seq[1],b)@R(seq[2],c)
    else: M=R(seq[2],c)@R(seq[1],b)@R(seq[0],a)
    out += list(M.flatten())
print(' '.join(repr(float(v)) for v in out))
)";
    std::string text;
    ASSERT_TRUE(meshport_test::runPython(script, text)) << text;
    auto v = meshport_test::numbers(text);
    ASSERT_EQ(v.size(), 24u * 9u);
    for (int k = 0; k < 12; ++k)
        for (int rot = 0; rot < 2; ++rot) {
            int code = k | (rot ? 0x100 : 0);
            int order = convEulTypes(code);
            SCOPED_TRACE(std::string(kSequences[k]) + (rot ? " rotating" : " static"));
            HMatrix h;
            Eul_ToHMatrix(Eul_(float(angles[0]), float(angles[1]), float(angles[2]), order), h);
            const double* e = v.data() + (k * 2 + rot) * 9;
            for (int i = 0; i < 9; ++i) EXPECT_NEAR(h[i / 3][i % 3], e[i], 1e-6);
            // Back from the column-form matrix, through MATRIX3D (row form = transpose).
            MATRIX3D m;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) m.m[r][c] = h[c][r];
            // Non-repeated orders give the angles back; a repeated-axis order keeps its middle angle
            // on one side of zero, so there another triple of the same rotation may come back.
            bool repeated = kSequences[k][0] == kSequences[k][2];
            auto expectSame = [&](POINT3D got, double tol) {
                if (!repeated) {
                    EXPECT_NEAR(got.x, angles[0], tol);
                    EXPECT_NEAR(got.y, angles[1], tol);
                    EXPECT_NEAR(got.z, angles[2], tol);
                }
                HMatrix hb;
                Eul_ToHMatrix(Eul_(got.x, got.y, got.z, order), hb);
                for (int i = 0; i < 9; ++i) EXPECT_NEAR(hb[i / 3][i % 3], e[i], 10 * tol);
            };
            expectSame(m.GetEulerAngles(code), 1e-6);
            Quat dq = Eul_ToQuat(Eul_(float(angles[0]), float(angles[1]), float(angles[2]), order));
            QUAT q(float(dq.x), float(dq.y), float(dq.z), float(dq.w));
            expectSame(q.GetEulerAngles(code), 1e-5);
            // The quaternion's matrix is the same rotation.
            MATRIX3D qm;
            qm.SetRotate(q);
            for (int i = 0; i < 9; ++i) EXPECT_NEAR(qm.m[i / 3][i % 3], e[i], 1e-6);
        }
}

TEST(Quat, FlipSwapsYAndZAxes) {
    QUAT q = unit(0.2f, 0.4f, -0.1f, 0.9f);
    MATRIX3D m;
    m.SetRotate(q);
    m.Flip();
    QUAT f = q;
    f.Flip();
    MATRIX3D fm;
    fm.SetRotate(f);
    // Flip makes a reflection-conjugated rotation; its matrix is what Flip gave, up to the sign
    // the decomposition takes out.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(std::fabs(fm.m[i][j]), std::fabs(m.m[i][j]), 1e-5);
}
