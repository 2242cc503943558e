#include "importer3d/Decompose.h"

#include <cmath>
#include <cstring>

namespace {
constexpr double kSqrtHalf = 0.7071067811865476;
enum { X = 0, Y = 1, Z = 2, W = 3 };

void matIdentity(HMatrix m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0 : 0.0;
}

void matPad(HMatrix a) {
    a[W][X] = a[X][W] = a[W][Y] = a[Y][W] = a[W][Z] = a[Z][W] = 0;
    a[W][W] = 1;
}

void matTranspose3(HMatrix out, HMatrix a) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = a[j][i];
}

double& comp(Quat& q, int i) { return i == X ? q.x : i == Y ? q.y : i == Z ? q.z : q.w; }
}  // namespace

void Convert(HAFFINEPARTS& f, AFFINEPARTS& t) {
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    t.t = POINT3D(float(f.t.x), float(f.t.y), float(f.t.z));
    t.q = QUAT(float(f.q.x), float(f.q.y), float(f.q.z), float(f.q.w));
    t.u = QUAT(float(f.u.x), float(f.u.y), float(f.u.z), float(f.u.w));
    t.k = POINT3D(float(f.k.x), float(f.k.y), float(f.k.z));
    t.f = float(f.f);
}

void Convert(AFFINEPARTS& f, HAFFINEPARTS& t) {
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    t.t = Quat{f.t.x, f.t.y, f.t.z, 0};
    t.q = Quat{f.q.x, f.q.y, f.q.z, f.q.w};
    t.u = Quat{f.u.x, f.u.y, f.u.z, f.u.w};
    t.k = Quat{f.k.x, f.k.y, f.k.z, 0};
    t.f = f.f;
}

void mat_mult(HMatrix a, HMatrix b, HMatrix ab) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ab[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

double vdot(double* a, double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void vcross(double* a, double* b, double* v) {
    v[0] = a[1] * b[2] - a[2] * b[1];
    v[1] = a[2] * b[0] - a[0] * b[2];
    v[2] = a[0] * b[1] - a[1] * b[0];
}

void adjoint_transpose(HMatrix m, HMatrix madjT) {
    vcross(m[1], m[2], madjT[0]);
    vcross(m[2], m[0], madjT[1]);
    vcross(m[0], m[1], madjT[2]);
}

double mat_norm(HMatrix m, int tpose) {
    double max = 0;
    for (int i = 0; i < 3; ++i) {
        double sum = tpose ? std::fabs(m[0][i]) + std::fabs(m[1][i]) + std::fabs(m[2][i])
                           : std::fabs(m[i][0]) + std::fabs(m[i][1]) + std::fabs(m[i][2]);
        if (max < sum) max = sum;
    }
    return max;
}

double norm_inf(HMatrix m) { return mat_norm(m, 0); }
double norm_one(HMatrix m) { return mat_norm(m, 1); }

int find_max_col(HMatrix m) {
    double max = 0;
    int col = -1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double a = std::fabs(m[i][j]);
            if (a > max) max = a, col = j;
        }
    return col;
}

void make_reflector(double* v, double* u) {
    double s = std::sqrt(vdot(v, v));
    u[0] = v[0];
    u[1] = v[1];
    u[2] = v[2] + (v[2] < 0.0 ? -s : s);
    s = std::sqrt(2.0 / vdot(u, u));
    u[0] *= s, u[1] *= s, u[2] *= s;
}

void reflect_cols(HMatrix m, double* u) {
    for (int i = 0; i < 3; ++i) {
        double s = u[0] * m[0][i] + u[1] * m[1][i] + u[2] * m[2][i];
        for (int j = 0; j < 3; ++j) m[j][i] -= u[j] * s;
    }
}

void reflect_rows(HMatrix m, double* u) {
    for (int i = 0; i < 3; ++i) {
        double s = vdot(u, m[i]);
        for (int j = 0; j < 3; ++j) m[i][j] -= u[j] * s;
    }
}

void do_rank1(HMatrix m, HMatrix q) {
    matIdentity(q);
    int col = find_max_col(m);
    if (col < 0) return;
    double v1[3] = {m[0][col], m[1][col], m[2][col]};
    make_reflector(v1, v1);
    reflect_cols(m, v1);
    double v2[3] = {m[2][0], m[2][1], m[2][2]};
    make_reflector(v2, v2);
    reflect_rows(m, v2);
    if (m[2][2] < 0.0) q[2][2] = -1.0;
    reflect_cols(q, v1);
    reflect_rows(q, v2);
}

void do_rank2(HMatrix m, HMatrix madjT, HMatrix q) {
    int col = find_max_col(madjT);
    if (col < 0) {
        do_rank1(m, q);
        return;
    }
    double v1[3] = {madjT[0][col], madjT[1][col], madjT[2][col]};
    make_reflector(v1, v1);
    reflect_cols(m, v1);
    double v2[3];
    vcross(m[0], m[1], v2);
    make_reflector(v2, v2);
    reflect_rows(m, v2);
    double w = m[0][0], x = m[0][1], y = m[1][0], z = m[1][1];
    double c, s, d;
    if (w * z > x * y) {
        c = z + w, s = y - x, d = std::sqrt(c * c + s * s), c /= d, s /= d;
        q[0][0] = q[1][1] = c;
        q[1][0] = s;
        q[0][1] = -s;
    } else {
        c = z - w, s = y + x, d = std::sqrt(c * c + s * s), c /= d, s /= d;
        q[1][1] = c;
        q[0][0] = -c;
        q[0][1] = q[1][0] = s;
    }
    q[0][2] = q[2][0] = q[1][2] = q[2][1] = 0.0;
    q[2][2] = 1.0;
    reflect_cols(q, v1);
    reflect_rows(q, v2);
}

double polar_decomp(HMatrix M, HMatrix Q, HMatrix S) {
    const double tol = 1.0e-6;
    HMatrix Mk, MadjTk, Ek;
    double det = 0, E_one;
    matTranspose3(Mk, M);
    double M_one = norm_one(Mk), M_inf = norm_inf(Mk);
    do {
        adjoint_transpose(Mk, MadjTk);
        det = vdot(Mk[0], MadjTk[0]);
        if (det == 0.0) {
            // The rank-2 completion gets its own output: with the iterate as both input and output
            // a rank-1 matrix would be overwritten by the identity before it is read.
            HMatrix completed;
            matIdentity(completed);
            do_rank2(Mk, MadjTk, completed);
            std::memcpy(Mk, completed, sizeof completed);
            break;
        }
        double MadjT_one = norm_one(MadjTk), MadjT_inf = norm_inf(MadjTk);
        double gamma = std::sqrt(std::sqrt((MadjT_one * MadjT_inf) / (M_one * M_inf)) / std::fabs(det));
        double g1 = gamma * 0.5;
        double g2 = 0.5 / (gamma * det);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                Ek[i][j] = Mk[i][j];
                Mk[i][j] = g1 * Mk[i][j] + g2 * MadjTk[i][j];
                Ek[i][j] -= Mk[i][j];
            }
        E_one = norm_one(Ek);
        M_one = norm_one(Mk);
        M_inf = norm_inf(Mk);
    } while (E_one > M_one * tol);
    matTranspose3(Q, Mk);
    matPad(Q);
    mat_mult(Mk, M, S);
    matPad(S);
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) S[i][j] = S[j][i] = 0.5 * (S[i][j] + S[j][i]);
    return det;
}

Quat spect_decomp(HMatrix S, HMatrix U) {
    double Diag[3], OffD[3];
    static const int nxt[3] = {Y, Z, X};
    matIdentity(U);
    Diag[X] = S[X][X], Diag[Y] = S[Y][Y], Diag[Z] = S[Z][Z];
    OffD[X] = S[Y][Z], OffD[Y] = S[Z][X], OffD[Z] = S[X][Y];
    for (int sweep = 20; sweep > 0; --sweep) {
        double sm = std::fabs(OffD[X]) + std::fabs(OffD[Y]) + std::fabs(OffD[Z]);
        if (sm == 0.0) break;
        for (int i = Z; i >= X; --i) {
            int p = nxt[i], q = nxt[p];
            double fabsOffDi = std::fabs(OffD[i]);
            double g = 100.0 * fabsOffDi;
            if (fabsOffDi > 0.0) {
                double h = Diag[q] - Diag[p], t;
                double fabsh = std::fabs(h);
                if (fabsh + g == fabsh) {
                    t = OffD[i] / h;
                } else {
                    double theta = 0.5 * h / OffD[i];
                    t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                    if (theta < 0.0) t = -t;
                }
                double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                double tau = s / (c + 1.0);
                double ta = t * OffD[i];
                OffD[i] = 0.0;
                Diag[p] -= ta;
                Diag[q] += ta;
                double OffDq = OffD[q];
                OffD[q] -= s * (OffD[p] + tau * OffD[q]);
                OffD[p] += s * (OffDq - tau * OffD[p]);
                for (int j = Z; j >= X; --j) {
                    double a = U[j][p], b = U[j][q];
                    U[j][p] -= s * (b + tau * a);
                    U[j][q] += s * (a - tau * b);
                }
            }
        }
    }
    return Quat{Diag[X], Diag[Y], Diag[Z], 1.0};
}

Quat snuggle(Quat q, Quat* k) {
    auto sgn = [](bool n, double v) { return n ? -v : v; };
    auto swapK = [](double* a, int i, int j) {
        a[3] = a[i], a[i] = a[j], a[j] = a[3];
    };
    auto cycle = [](double* a, bool p) {
        if (p)
            a[3] = a[0], a[0] = a[1], a[1] = a[2], a[2] = a[3];
        else
            a[3] = a[2], a[2] = a[1], a[1] = a[0], a[0] = a[3];
    };
    Quat p{0, 0, 0, 1};
    double ka[4];
    int turn = -1;
    ka[X] = k->x, ka[Y] = k->y, ka[Z] = k->z, ka[W] = 0;
    if (ka[X] == ka[Y]) {
        turn = ka[X] == ka[Z] ? W : Z;
    } else {
        if (ka[X] == ka[Z])
            turn = Y;
        else if (ka[Y] == ka[Z])
            turn = X;
    }
    if (turn >= 0) {
        static const Quat qxtoz = {0, kSqrtHalf, 0, kSqrtHalf};
        static const Quat qytoz = {kSqrtHalf, 0, 0, kSqrtHalf};
        static const Quat qppmm = {0.5, 0.5, -0.5, -0.5};
        static const Quat qpppp = {0.5, 0.5, 0.5, 0.5};
        static const Quat qmpmm = {-0.5, 0.5, -0.5, -0.5};
        static const Quat qpppm = {0.5, 0.5, 0.5, -0.5};
        static const Quat q0001 = {0.0, 0.0, 0.0, 1.0};
        static const Quat q1000 = {1.0, 0.0, 0.0, 0.0};
        Quat qtoz;
        switch (turn) {
        default: return Qt_Conj(q);
        case X:
            q = Qt_Mul(q, qtoz = qxtoz);
            swapK(ka, X, Z);
            break;
        case Y:
            q = Qt_Mul(q, qtoz = qytoz);
            swapK(ka, Y, Z);
            break;
        case Z: qtoz = q0001; break;
        }
        q = Qt_Conj(q);
        double mag[3];
        bool neg[3];
        mag[0] = q.z * q.z + q.w * q.w - 0.5;
        mag[1] = q.x * q.z - q.y * q.w;
        mag[2] = q.y * q.z + q.x * q.w;
        for (int i = 0; i < 3; ++i) {
            neg[i] = mag[i] < 0.0;
            if (neg[i]) mag[i] = -mag[i];
        }
        int win;
        if (mag[0] > mag[1])
            win = mag[0] > mag[2] ? 0 : 2;
        else
            win = mag[1] > mag[2] ? 1 : 2;
        switch (win) {
        case 0: p = neg[0] ? q1000 : q0001; break;
        case 1:
            p = neg[1] ? qppmm : qpppp;
            cycle(ka, false);
            break;
        default:
            p = neg[2] ? qmpmm : qpppm;
            cycle(ka, true);
            break;
        }
        Quat qp = Qt_Mul(q, p);
        double t = std::sqrt(mag[win] + 0.5);
        p = Qt_Mul(p, Qt_(0.0, 0.0, -qp.z / t, qp.w / t));
        p = Qt_Mul(qtoz, Qt_Conj(p));
    } else {
        double qa[4], pa[4];
        bool neg[4];
        unsigned par = 0;
        qa[0] = q.x, qa[1] = q.y, qa[2] = q.z, qa[3] = q.w;
        for (int i = 0; i < 4; ++i) {
            pa[i] = 0.0;
            neg[i] = qa[i] < 0.0;
            if (neg[i]) qa[i] = -qa[i];
            par ^= unsigned(neg[i]);
        }
        unsigned lo = qa[0] > qa[1] ? 0 : 1;
        unsigned hi = qa[2] > qa[3] ? 2 : 3;
        if (qa[lo] > qa[hi]) {
            if (qa[lo ^ 1] > qa[hi]) {
                hi = lo;
                lo ^= 1;
            } else {
                std::swap(hi, lo);
            }
        } else {
            if (qa[hi ^ 1] > qa[lo]) lo = hi ^ 1;
        }
        double all = (qa[0] + qa[1] + qa[2] + qa[3]) * 0.5;
        double two = (qa[hi] + qa[lo]) * kSqrtHalf;
        double big = qa[hi];
        if (all > two) {
            if (all > big) {
                for (int i = 0; i < 4; ++i) pa[i] = sgn(neg[i], 0.5);
                cycle(ka, par != 0);
            } else {
                pa[hi] = sgn(neg[hi], 1.0);
            }
        } else {
            if (two > big) {
                pa[hi] = sgn(neg[hi], kSqrtHalf);
                pa[lo] = sgn(neg[lo], kSqrtHalf);
                if (lo > hi) std::swap(hi, lo);
                if (hi == W) {
                    static const unsigned kNextAxis[3] = {1, 2, 0};
                    hi = kNextAxis[lo];
                    lo = 3 - hi - lo;
                }
                swapK(ka, int(hi), int(lo));
            } else {
                pa[hi] = sgn(neg[hi], 1.0);
            }
        }
        p.x = -pa[0], p.y = -pa[1], p.z = -pa[2], p.w = pa[3];
    }
    k->x = ka[X], k->y = ka[Y], k->z = ka[Z];
    return p;
}

Quat Qt_FromMatrix(HMatrix mat) {
    Quat qu{0, 0, 0, 1};
    double tr = mat[X][X] + mat[Y][Y] + mat[Z][Z];
    if (tr >= 0.0) {
        double s = std::sqrt(tr + mat[W][W]);
        qu.w = s * 0.5;
        s = 0.5 / s;
        qu.x = (mat[Z][Y] - mat[Y][Z]) * s;
        qu.y = (mat[X][Z] - mat[Z][X]) * s;
        qu.z = (mat[Y][X] - mat[X][Y]) * s;
    } else {
        int h = X;
        if (mat[Y][Y] > mat[X][X]) h = Y;
        if (mat[Z][Z] > mat[h][h]) h = Z;
        int i = h, j = (h + 1) % 3, k = (h + 2) % 3;
        double s = std::sqrt((mat[i][i] - (mat[j][j] + mat[k][k])) + mat[W][W]);
        comp(qu, i) = s * 0.5;
        s = 0.5 / s;
        comp(qu, j) = (mat[i][j] + mat[j][i]) * s;
        comp(qu, k) = (mat[k][i] + mat[i][k]) * s;
        qu.w = (mat[k][j] - mat[j][k]) * s;
    }
    if (mat[W][W] != 1.0) qu = Qt_Scale(qu, 1 / std::sqrt(mat[W][W]));
    return qu;
}

void decomp_affine(HMatrix A, HAFFINEPARTS* parts) {
    HMatrix Q, S, U;
    parts->t = Qt_(A[X][W], A[Y][W], A[Z][W], 0);
    double det = polar_decomp(A, Q, S);
    if (det < 0.0) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) Q[i][j] = -Q[i][j];
        parts->f = -1;
    } else {
        parts->f = 1;
    }
    parts->q = Qt_FromMatrix(Q);
    parts->k = spect_decomp(S, U);
    parts->u = Qt_FromMatrix(U);
    Quat p = snuggle(parts->u, &parts->k);
    parts->u = Qt_Mul(parts->u, p);
}

void invert_affine(HAFFINEPARTS* parts, HAFFINEPARTS* inverse) {
    inverse->f = parts->f;
    inverse->q = Qt_Conj(parts->q);
    inverse->u = Qt_Mul(parts->q, parts->u);
    inverse->k.x = parts->k.x == 0.0 ? 0.0 : 1.0 / parts->k.x;
    inverse->k.y = parts->k.y == 0.0 ? 0.0 : 1.0 / parts->k.y;
    inverse->k.z = parts->k.z == 0.0 ? 0.0 : 1.0 / parts->k.z;
    inverse->k.w = parts->k.w;
    Quat t = Qt_(-parts->t.x, -parts->t.y, -parts->t.z, 0);
    t = Qt_Mul(Qt_Conj(inverse->u), Qt_Mul(t, inverse->u));
    t = Qt_(inverse->k.x * t.x, inverse->k.y * t.y, inverse->k.z * t.z, 0);
    Quat p = Qt_Mul(inverse->q, inverse->u);
    t = Qt_Mul(p, Qt_Mul(t, Qt_Conj(p)));
    inverse->t = inverse->f > 0.0 ? t : Qt_(-t.x, -t.y, -t.z, 0);
}

double matrix_sign(HMatrix m) {
    HMatrix Q, S;
    return polar_decomp(m, Q, S) < 0 ? -1.0 : 1.0;
}

// Library operations of the matrix type built on the decompositions.

void MATRIX3D::AffineDecompose(AFFINEPARTS& parts) const {
    HMatrix h;
    MtoH(this, h);
    HAFFINEPARTS hp;
    decomp_affine(h, &hp);
    Convert(hp, parts);
    parts.q.Invert();
}

double MATRIX3D::Sign() const {
    HMatrix h;
    MtoH(this, h);
    return matrix_sign(h);
}

int MATRIX3D::Decompose(_point3d* translation, _point3d* rotation, _point3d* scale, _point3d* shear,
                        _point4d* perspective) const {
    if (m[3][3] == 0) return 0;
    MATRIX3D local = *this;
    for (auto& row : local.m)
        for (double& v : row) v /= m[3][3];
    MATRIX3D pmat = local;
    pmat.m[0][3] = pmat.m[1][3] = pmat.m[2][3] = 0;
    pmat.m[3][3] = 1;
    if (pmat.Det() == 0.0) return 0;

    _point4d persp;
    if (local.m[0][3] != 0 || local.m[1][3] != 0 || local.m[2][3] != 0) {
        Vector4 rhs{local.m[0][3], local.m[1][3], local.m[2][3], local.m[3][3]}, sol;
        MATRIX3D inv;
        inv.Invert(pmat);
        inv.Transpose();
        V4MulPointByMatrix(&rhs, &inv, &sol);
        persp = _point4d{sol.x, sol.y, sol.z, sol.w};
        local.m[0][3] = local.m[1][3] = local.m[2][3] = 0;
        local.m[3][3] = 1;
    }
    _point3d trans(local.m[3][0], local.m[3][1], local.m[3][2]);
    local.m[3][0] = local.m[3][1] = local.m[3][2] = 0;

    Vector3 row[3];
    for (int i = 0; i < 3; ++i) row[i] = Vector3{local.m[i][0], local.m[i][1], local.m[i][2]};
    _point3d sc, sh;  // shear: x = xy, y = xz, z = yz
    sc.x = V3Length(&row[0]);
    V3Scale(&row[0], 1.0);
    sh.x = V3Dot(&row[0], &row[1]);
    V3Combine(&row[1], &row[0], &row[1], 1.0, -sh.x);
    sc.y = V3Length(&row[1]);
    V3Scale(&row[1], 1.0);
    sh.x /= sc.y;
    sh.y = V3Dot(&row[0], &row[2]);
    V3Combine(&row[2], &row[0], &row[2], 1.0, -sh.y);
    sh.z = V3Dot(&row[1], &row[2]);
    V3Combine(&row[2], &row[1], &row[2], 1.0, -sh.z);
    sc.z = V3Length(&row[2]);
    V3Scale(&row[2], 1.0);
    sh.y /= sc.z;
    sh.z /= sc.z;

    Vector3 cross;
    V3Cross(&row[1], &row[2], &cross);
    if (V3Dot(&row[0], &cross) < 0) {
        // Negated as 0 - v so that a zero stays +0 and the angles below keep their quadrant.
        sc = _point3d(0.0 - sc.x, 0.0 - sc.y, 0.0 - sc.z);
        for (auto& r : row) r = Vector3{0.0 - r.x, 0.0 - r.y, 0.0 - r.z};
    }
    _point3d rot;
    rot.y = std::asin(-row[0].z);
    if (std::cos(rot.y) != 0) {
        rot.x = std::atan2(row[1].z, row[2].z);
        rot.z = std::atan2(row[0].y, row[0].x);
    } else {
        rot.x = std::atan2(row[1].x, row[1].y);
        rot.z = 0;
    }
    if (translation) *translation = trans;
    if (rotation) *rotation = rot;
    if (scale) *scale = sc;
    if (shear) *shear = sh;
    if (perspective) *perspective = persp;
    return 1;
}

int MATRIX3D::Decompose(POINT3D* translation, POINT3D* rotation, POINT3D* scale, POINT3D* shear,
                        POINT4D* perspective) const {
    _point3d t, r, s, h;
    _point4d p;
    if (!Decompose(&t, &r, &s, &h, &p)) return 0;
    auto narrow = [](const _point3d& v) { return POINT3D(float(v.x), float(v.y), float(v.z)); };
    if (translation) *translation = narrow(t);
    if (rotation) *rotation = narrow(r);
    if (scale) *scale = narrow(s);
    if (shear) *shear = narrow(h);
    if (perspective) *perspective = POINT4D{float(p.x), float(p.y), float(p.z), float(p.w)};
    return 1;
}

POINT3D MATRIX3D::GetScale() const {
    POINT3D s;
    Decompose(nullptr, nullptr, &s, nullptr, nullptr);
    return s;
}

void MATRIX3D::GetRotate(POINT3D& angles) const { Decompose(nullptr, &angles, nullptr, nullptr, nullptr); }
void MATRIX3D::GetRotate(_point3d& angles) const { Decompose(nullptr, &angles, nullptr, nullptr, nullptr); }
