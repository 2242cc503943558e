#pragma once
// The file-type identifiers exported for the host (GUID layout, multi-byte fields little-endian).
#include <cstdint>

struct e3_GUID {
    uint8_t bytes[16];
};

extern "C" {
#define MESHPORT_FILE_TYPES(FT)                                                                                  \
    FT(3DSLX) FT(XSI) FT(SVG) FT(STL) FT(RHINO) FT(FLT) FT(DXF) FT(BVH) FT(CSM) FT(TRC) FT(MAX) FT(LWS) FT(LWO) FT(HPGL) FT(CPP) \
    FT(CGM) FT(COB) FT(DDS) FT(IV) FT(IV_ICON) FT(VRML) FT(VRML_ICON) FT(MB_ICON) FT(MA_ICON) FT(MB) FT(MA) FT(U3D) FT(RHM)   \
    FT(RH) FT(HTML) FT(MTZ) FT(MTS) FT(MTX) FT(AVI) FT(LXD) FT(FOLDER) FT(PIC) FT(RGB) FT(FLC) FT(FLI) FT(CEL) FT(IFF) FT(PPM)   \
    FT(TIFF) FT(PCX) FT(PNG) FT(JP2) FT(TGA) FT(GIF) FT(JPG) FT(RLE) FT(BMP) FT(OBJF) FT(OBJ) FT(PRJ) FT(X) FT(ASC) FT(OFF)      \
    FT(QUAKE3) FT(QUAKE2) FT(QUAKE) FT(MTL) FT(MLI) FT(3DS) FT(GEO) FT(RAW) FT(NULL)
#define MESHPORT_DECLARE(name) extern const e3_GUID IID_FT_##name;
MESHPORT_FILE_TYPES(MESHPORT_DECLARE)
#undef MESHPORT_DECLARE
}
