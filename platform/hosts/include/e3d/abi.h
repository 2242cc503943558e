#pragma once
// The one definition of what crosses between the 3D import host and its plug-ins: the slot
// convention of the host objects and the signature of every slot a plug-in calls. Every host
// object starts with a pointer to its table; a table entry is pointer-sized; the object itself
// is passed first. Slot numbers count from 0.
#include <cstdint>

namespace e3abi {

using Slot = void (*)();

// First word of every host object.
struct Object {
    Slot* vtbl;
};

template <class Fn, class... A>
inline auto call(void* object, int slot, A... args) {
    return reinterpret_cast<Fn>(static_cast<Object*>(object)->vtbl[slot])(object, args...);
}

template <class Fn>
inline Slot slot(Fn fn) {
    return reinterpret_cast<Slot>(fn);
}

// e3_STREAM
namespace stream {
enum : int {
    kRead = 15, kWrite = 16, kWriteWord = 24, kReadWord = 25, kOpenChunk = 39, kCloseChunk = 40,
    kChunkSize = 41, kReadItems = 45, kWriteItems = 46, kWriteFloat = 54, kReadFloat = 55,
    kSlotCount = 64
};
using Read = int32_t (*)(void* self, void* dst, int32_t count);
using Write = int32_t (*)(void* self, const void* src, int32_t count);
using WriteWord = int32_t (*)(void* self, uint16_t value);
using ReadWord = int32_t (*)(void* self, uint16_t* value);
using OpenChunk = int32_t (*)(void* self, uint16_t id);
using CloseChunk = int32_t (*)(void* self);
using ChunkSize = int32_t (*)(void* self);
using ReadItems = int32_t (*)(void* self, void* dst, int32_t count, int32_t size);
using WriteItems = int32_t (*)(void* self, const void* src, int32_t count, int32_t size);
using WriteFloat = int32_t (*)(void* self, float value);
using ReadFloat = int32_t (*)(void* self, float* value);
}  // namespace stream


// ---- 3D import: entry, host objects and the model handed over -------------------------------
// Records keep the field order the plug-in relies on; pointers are pointer-sized, so offsets
// differ from the 32-bit layout. Fields marked "ours" are the host's own.

struct e3_STRING_FIELD {
    void* block;  // {int32 length, wchar_t chars[length], 0} from malloc, null when empty
};

#pragma pack(push, 1)
struct e3_IMPORTINFO {
    int32_t size;  // sizeof(e3_IMPORTINFO)
    uint32_t flags;
    const wchar_t* extension;
    const wchar_t* name;
    uint8_t zero1[16];
    uintptr_t module;
    uint8_t zero2[4];
    void* importFunction;
    uint8_t fileType[16];
    uint8_t fileType2[16];
    uint8_t zero3[6];
};
#pragma pack(pop)

using EntryFn = int32_t (*)(uint32_t selector, void* pointer, uintptr_t value);
using ImportFn = intptr_t (*)(uint32_t message, void* stream, void* scene, void* host);

namespace iface {
enum : int { kLanguageTable = 2, kLanguageString = 3, kProgress = 5, kRegister = 10, kSlotCount = 16 };
using LanguageTable = uintptr_t (*)(void* self, uintptr_t module);
using LanguageString = const wchar_t* (*)(void* self, uintptr_t table, int32_t number);
using Progress = int32_t (*)(void* self, int32_t zero, const wchar_t* text);
using Register = int32_t (*)(void* self, const e3_IMPORTINFO* info);
}  // namespace iface

namespace scene {
enum : int {
    kSetProperty = 6, kCreateNode = 45, kCreateMaterial = 68, kTimeMode = 135, kFrameRate = 138,
    kStartTime = 142, kEndTime = 143, kFinish = 183, kSlotCount = 192
};
using SetProperty = int32_t (*)(void* self, int32_t code, intptr_t value, int32_t type);
using CreateNode = void* (*)(void* self, int32_t a, int32_t b, const char* className);
using CreateMaterial = void* (*)(void* self, int32_t a);
using TimeMode = int32_t (*)(void* self, int32_t a, int32_t b);
using TimeValue = int32_t (*)(void* self, float value);
using Finish = int32_t (*)(void* self, void* host, int32_t code);
}  // namespace scene

namespace nodetable {
enum : int { kFind = 18, kSlotCount = 24 };
using Find = void* (*)(void* self, const char* name);
}  // namespace nodetable

namespace matlist {
enum : int { kAt = 5, kSlotCount = 8 };
using At = void* (*)(void* self, int32_t index);
}  // namespace matlist

struct NodeTable {
    Slot* vtbl;
    void* owner;  // ours
};

struct MaterialList {
    Slot* vtbl;
    int32_t count;
    void* owner;  // ours
};

struct Scene {
    Slot* vtbl;
    NodeTable nodeTable;
    MaterialList materials;
};

namespace node {
enum : int {
    kKind = 16, kSetName = 18, kMakeController = 26, kController = 29, kSetMatrix = 37, kMatrixSet = 41,
    kSetParent = 47, kSetData = 50, kSetTarget = 72, kTarget = 73, kSlotCount = 80
};
using Kind = int32_t (*)(void* self);
using SetName = int32_t (*)(void* self, const char* name);
using Controller = void* (*)(void* self, int32_t code);
using SetMatrix = int32_t (*)(void* self, const void* matrix, int32_t zero);
using MatrixSet = int32_t (*)(void* self, const void* matrix);
using SetObject = int32_t (*)(void* self, void* other);
using Target = void* (*)(void* self);
}  // namespace node

struct Node {
    Slot* vtbl;
    e3_STRING_FIELD name;
    void* data;
};

namespace mesh {
enum : int {
    kSetIndexCount = 61, kChannel = 62, kMakeVertices = 66, kMakeTexCoords = 67, kMakeNormals = 68,
    kMakeFaces = 70, kPrepare71 = 71, kPrepare72 = 72, kMakeFaceMaterials = 75, kPrepare79 = 79,
    kMakeSmoothing = 80, kComputeNormals = 95, kSlotCount = 96
};
enum : int32_t { kChannelNormals = 12, kChannelTexCoords = 900 };
using SetIndexCount = int32_t (*)(void* self, int32_t face, int32_t count);
using Channel = int32_t* (*)(void* self, int32_t face, int32_t channel);
using MakeArray = int32_t (*)(void* self, int32_t count, int32_t one);
using MakeFaces = int32_t (*)(void* self, int32_t count, int32_t minusOne, int32_t one);
using Prepare = int32_t (*)(void* self, int32_t a, int32_t b);
using Plain = int32_t (*)(void* self);
}  // namespace mesh

struct MeshData {
    Slot* vtbl;
    uint32_t flags;
    float* vertices;  // 3 floats each
    int32_t vertexCount;
    float* texCoords;  // 2 floats each
    float* normals;  // 3 floats each
    uint32_t* smoothing;
    uint32_t* faceFlags;
    void** faceMaterials;
    int32_t** faceVertexIndices;
    int32_t faceCount;
};

namespace material {
enum : int { kSetProperty = 6, kGetProperty = 7, kSetName = 18, kSlotCount = 24 };
using SetProperty = int32_t (*)(void* self, int32_t code, intptr_t value, int32_t type);
using GetProperty = int32_t (*)(void* self, int32_t code, int32_t zero, int32_t one);
using SetName = int32_t (*)(void* self, const char* name);
}  // namespace material

struct Material {
    Slot* vtbl;
    e3_STRING_FIELD name;
};

namespace camera {
enum : int { kPosition = 54, kTarget = 56, kUp = 58, kSlot62 = 62, kSlot64 = 64, kSlotCount = 72 };
using SetPoint = int32_t (*)(void* self, const float* xyz);
using SetFloat = int32_t (*)(void* self, float value);
using SetInt = int32_t (*)(void* self, int32_t value);
}  // namespace camera

struct LightData {
    Slot* vtbl;
    int32_t type;
    int32_t rangesFlag;
    float direction[3];
    float colour[3];
    float scalar;
    float range120, range124, angle128, angle132;
};

namespace xform {  // transform controller, code 99
enum : int { kPivot = 32, kRotationKey = 36, kPositionKey = 37, kScaleKey = 38, kKeyFlags = 43, kSlotCount = 48 };
using Pivot = int32_t (*)(void* self, const float* xyz);
using AddKey = void* (*)(void* self, float time, int32_t zero);
using KeyFlags = int32_t (*)(void* self, int32_t channel, uint32_t flags, int32_t zero);
}  // namespace xform

namespace valuectl {  // value controllers, codes 200, 400, 500, 501
enum : int { kAddKey = 32, kKeyFlags = 36, kSlotCount = 40 };
using AddKey = void* (*)(void* self, float time, int32_t zero);
using KeyFlags = int32_t (*)(void* self, uint32_t flags, int32_t zero);
}  // namespace valuectl

namespace key {
enum : int { kSetVector = 1, kSetValue = 5, kSlotCount = 8 };
using SetVector = int32_t (*)(void* self, const float* values);
using SetValue = int32_t (*)(void* self, float value);
}  // namespace key

}  // namespace e3abi

// The model the host has read, as the importer walks it. Every list record starts with an
// 80-byte name and the next record.
struct U3DFace {
    int32_t indexCount;
    int32_t* vertexIndices;
    int32_t unused8;
    uint32_t smoothing;
    int32_t material;  // position in the model's material list, from 0
    int32_t* normalIndices;
    int32_t* texCoordIndices;
    int32_t unused28;
};

struct U3DMesh {
    char name[80];
    U3DMesh* next;
    int32_t vertexCount;
    double* vertices;  // x, y, z
    int32_t texCoordCount;
    double* texCoords;  // u, v
    int32_t faceCount;
    U3DFace* faces;
    int32_t unused108;
    int32_t flagA;
    int32_t flagB;
    double matrix[4][3];  // x axis, y axis, z axis, origin
    uint8_t hasMatrix;
    uint8_t hasSmoothing;
    int32_t normalCount;
    double* normals;
};

struct U3DMap {
    char file[256];
    double amount;
    double p[5];
    uint32_t flags;
    uint8_t shared;
};

struct U3DMaterial {
    char name[80];
    U3DMaterial* next;
    double colour1[3], colour2[3], colour3[3];
    double scalarA, scalarB, scalarC, scalarD;
    uint8_t unused188[8];
    U3DMap maps[7];
    uint8_t settingE;
    uint8_t settingFOn;
    double settingF;
};

struct U3DCamera {
    char name[80];
    U3DCamera* next;
    double position[3];
    double target[3];
    double roll;
    double lens;  // ours: not read by the importer
};

struct U3DLight {
    char name[80];
    U3DLight* next;
    int32_t kind;  // 1 spot
    double position[3];
    double target[3];
    double colour[3];
    double coneA, coneB;  // degrees
    uint8_t rangesOn;
    double rangeA, rangeB;
    double scalar;
};

struct U3DKey {
    int32_t frame;
    uint16_t flags;
    double angle;
    double value;
    double vector[3];
};

struct U3DTrack {
    int32_t flags;  // ours
    uint32_t keyCount;
    U3DKey* keys;
};

struct U3DKeyFrame {
    char name[80];
    U3DKeyFrame* next;
    char instance[80];
    int32_t nodeId;
    int32_t parentId;
    double pivot[3];
    int32_t type;  // 0 ambient, 1 object, 2 camera, 3 camera target, 4 light, 5 light target, 6 spot
    U3DTrack* position;
    U3DTrack* rotation;
    U3DTrack* scale;
    U3DTrack* colour;
    U3DTrack* fov;
    U3DTrack* hotspot;
    U3DTrack* falloff;
    U3DTrack* roll;
    U3DTrack* morph;
    U3DTrack* hide;
};

struct U3DModel {
    U3DLight* lights;
    U3DCamera* cameras;
    U3DMesh* meshes;
    U3DMaterial* materials;
    U3DKeyFrame* keyFrames;
    double colour[3];
    double unitScale;
    int32_t animA;
    int32_t animB;
    double fps;
};
