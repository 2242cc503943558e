#pragma once
// Polar and affine decomposition (column-vector matrices) and the parts records.
#include "importer3d/Matrix3D.h"
#include "importer3d/Quat.h"

struct HAFFINEPARTS {
    Quat t;  // translation, w = 0
    Quat q;  // essential rotation
    Quat u;  // stretch rotation
    Quat k;  // stretch factors
    double f;  // sign of the determinant
};

struct AFFINEPARTS {
    POINT3D t;
    QUAT q;
    QUAT u;
    POINT3D k;
    float f;
    AFFINEPARTS() : q(0, 0, 1, 0), u(0, 0, 1, 0), k(1, 1, 1), f(1) {}
};

void Convert(HAFFINEPARTS& from, AFFINEPARTS& to);
void Convert(AFFINEPARTS& from, HAFFINEPARTS& to);

void mat_mult(HMatrix a, HMatrix b, HMatrix ab);
double vdot(double* a, double* b);
void vcross(double* a, double* b, double* out);
void adjoint_transpose(HMatrix m, HMatrix madjT);
double mat_norm(HMatrix m, int tpose);
double norm_inf(HMatrix m);
double norm_one(HMatrix m);
int find_max_col(HMatrix m);
void make_reflector(double* v, double* u);
void reflect_cols(HMatrix m, double* u);
void reflect_rows(HMatrix m, double* u);
void do_rank1(HMatrix m, HMatrix q);
void do_rank2(HMatrix m, HMatrix madjT, HMatrix q);
double polar_decomp(HMatrix m, HMatrix q, HMatrix s);
Quat spect_decomp(HMatrix s, HMatrix u);
Quat snuggle(Quat q, Quat* k);
void decomp_affine(HMatrix a, HAFFINEPARTS* parts);
void invert_affine(HAFFINEPARTS* parts, HAFFINEPARTS* inverse);
Quat Qt_FromMatrix(HMatrix m);
double matrix_sign(HMatrix m);
