#include "importer3d/U3DImporter.h"

#include <cstring>
#include <unordered_set>

#include "importer3d/E3String.h"
#include "importer3d/Matrix3D.h"
#include "importer3d/Quat.h"

struct e3_NODE : e3abi::Node {};

namespace {
namespace ab = e3abi;
constexpr double kPi = 3.14159265358979323846;

// A list that comes back to a record it passed would never end: such a model is refused.
template <class T>
bool listEnds(T* head) {
    std::unordered_set<const void*> seen;
    for (T* r = head; r; r = r->next)
        if (!seen.insert(r).second) return false;
    return true;
}

bool indicesFit(const int32_t* idx, int32_t n, int32_t count) {
    if (n == 0) return true;
    if (!idx) return false;
    for (int32_t i = 0; i < n; ++i)
        if (idx[i] < 0 || idx[i] >= count) return false;
    return true;
}

bool trackFits(const U3DTrack* t) { return !t || t->keyCount == 0 || t->keys; }

template <size_t N>
bool terminated(const char (&text)[N]) { return std::memchr(text, 0, N) != nullptr; }

// Every record's name ends inside its field.
template <class T>
bool namesEnd(const T* head) {
    for (const T* r = head; r; r = r->next)
        if (!terminated(r->name)) return false;
    return true;
}

// What the host handed over must hold together before anything reaches the scene: lists end,
// names end inside their fields, arrays exist for their counts, indices point into their arrays,
// and every face's index count fits the host's 16-bit field.
bool modelHoldsTogether(const U3DModel* m) {
    if (!listEnds(m->lights) || !listEnds(m->cameras) || !listEnds(m->meshes) || !listEnds(m->materials) ||
        !listEnds(m->keyFrames))
        return false;
    if (!namesEnd(m->lights) || !namesEnd(m->cameras) || !namesEnd(m->meshes) || !namesEnd(m->materials) ||
        !namesEnd(m->keyFrames))
        return false;
    for (const U3DMaterial* r = m->materials; r; r = r->next)
        for (const U3DMap& map : r->maps)
            if (!terminated(map.file)) return false;
    for (const U3DMesh* mesh = m->meshes; mesh; mesh = mesh->next) {
        if (mesh->vertexCount < 0 || mesh->texCoordCount < 0 || mesh->normalCount < 0 || mesh->faceCount < 0) return false;
        if ((mesh->vertexCount && !mesh->vertices) || (mesh->texCoordCount && !mesh->texCoords) ||
            (mesh->normalCount && !mesh->normals) || (mesh->faceCount && !mesh->faces))
            return false;
        for (int32_t f = 0; f < mesh->faceCount; ++f) {
            const U3DFace& face = mesh->faces[f];
            if (face.indexCount < 0 || face.indexCount > 0xFFFF) return false;
            if (!indicesFit(face.vertexIndices, face.indexCount, mesh->vertexCount)) return false;
            if (mesh->normalCount && !indicesFit(face.normalIndices, face.indexCount, mesh->normalCount)) return false;
            if (mesh->texCoordCount && !indicesFit(face.texCoordIndices, face.indexCount, mesh->texCoordCount))
                return false;
        }
    }
    for (const U3DKeyFrame* k = m->keyFrames; k; k = k->next) {
        if (!terminated(k->instance)) return false;
        for (const U3DTrack* t : {k->position, k->rotation, k->scale, k->colour, k->fov, k->roll})
            if (!trackFits(t)) return false;
    }
    return true;
}

e3_STRING& nameOf(ab::e3_STRING_FIELD& field) { return *reinterpret_cast<e3_STRING*>(&field); }

ab::Scene* sceneOf(e3_SCENE* s) { return reinterpret_cast<ab::Scene*>(s); }

void copyName(char (&dst)[80], const char (&src)[80]) {
    std::memmove(dst, src, 80);
    dst[79] = 0;
}

bool sameName(const char (&a)[80], const char (&b)[80]) { return std::strncmp(a, b, 80) == 0; }

e3_NODE* makeNode(e3_SCENE* scene, const char* className) {
    return static_cast<e3_NODE*>(ab::call<ab::scene::CreateNode>(scene, ab::scene::kCreateNode, 0, 0, className));
}

float toRadians(double degrees) { return float(double(float(degrees)) * kPi / 180.0); }

void setFloatProperty(void* material, int32_t code, double value) {
    float f = float(value);
    ab::call<ab::material::SetProperty>(material, ab::material::kSetProperty, code, reinterpret_cast<intptr_t>(&f), 3);
}

void setColourProperty(void* material, int32_t code, const double (&c)[3]) {
    float f[3] = {float(c[0]), float(c[1]), float(c[2])};
    ab::call<ab::material::SetProperty>(material, ab::material::kSetProperty, code, reinterpret_cast<intptr_t>(f), 1);
}
}  // namespace

int U3DImporter::ImportBegin(e3_STREAM* stream, e3_SCENE* scene, e3_interface* host) {
    mStream = stream;
    if (!stream) return 0;
    mScene = scene;
    mHost = host;
    return Read3DS();
}

int U3DImporter::ImportEnd() { return 1; }

void U3DImporter::progress(int32_t number) {
    if (!mHost) return;
    ab::call<ab::iface::Progress>(mHost, ab::iface::kProgress, 0, e3LanguageString(number));
}

int U3DImporter::Read3DS() {
    if (!mScene) return 0;
    progress(4);
    ab::call<ab::scene::SetProperty>(mScene, ab::scene::kSetProperty, 1021,
                                     reinterpret_cast<intptr_t>(e3LanguageString(1)), 1);
    mModel = nullptr;
    e3s::read(mStream, &mModel, int32_t(sizeof mModel));
    if (!mModel || !modelHoldsTogether(mModel)) return 0;
    if (mModel->fps <= 0) mModel->fps = 30.0;
    if (mModel->unitScale <= 0) mModel->unitScale = 1.0;
    float colour[3] = {float(mModel->colour[0]), float(mModel->colour[1]), float(mModel->colour[2])};
    ab::call<ab::scene::SetProperty>(mScene, ab::scene::kSetProperty, 1004, reinterpret_cast<intptr_t>(colour), 5);
    float scale = float(double(0.0254f) * mModel->unitScale);
    ab::call<ab::scene::SetProperty>(mScene, ab::scene::kSetProperty, 1025, reinterpret_cast<intptr_t>(&scale), 1);
    if (!ImportMeshes(mScene) || !ImportCameras(mScene) || !ImportLights(mScene) || !ImportKeyFrameData(mScene) ||
        !ImportAnimationData(mScene))
        return 0;
    ab::call<ab::scene::Finish>(mScene, ab::scene::kFinish, static_cast<void*>(mHost), 1203);
    progress(5);
    return 1;
}

int U3DImporter::ImportMeshes(e3_SCENE* scene) {
    for (U3DMesh* mesh = mModel->meshes; mesh; mesh = mesh->next) {
        if (mesh->faceCount <= 0) continue;
        ab::MeshData* data = GeneratePolyData(mesh, scene);
        if (!data) continue;
        if (!data->faceMaterials && ab::call<ab::mesh::Plain>(data, ab::mesh::kMakeFaceMaterials) < 0) return 0;
        if (!data->faceMaterials) return 0;
        for (int32_t i = 0; i < data->faceCount && i < mesh->faceCount; ++i) {
            const char* name = "default";
            int32_t position = 0;
            for (U3DMaterial* m = mModel->materials; m; m = m->next, ++position)
                if (position == mesh->faces[i].material) {
                    name = m->name;
                    break;
                }
            ab::Material* material = GetMaterial(name);
            if (!material) {
                U3DMaterial* record = list_find(mModel->materials, name);
                if (!record) return 0;
                material = makeMaterial(record);
                if (!material) return 0;
            }
            data->faceMaterials[i] = material;
        }
    }
    return 1;
}

ab::MeshData* U3DImporter::GeneratePolyData(U3DMesh* mesh, e3_SCENE* scene) {
    namespace ms = ab::mesh;
    e3_NODE* node = makeNode(scene, "e3_mesh");
    if (!node) return nullptr;
    nameOf(node->name).Set(mesh->name);
    auto* data = static_cast<ab::MeshData*>(node->data);
    if (!data) return nullptr;
    auto ok = [](int32_t r) { return r >= 0; };

    if (!ok(ab::call<ms::MakeArray>(data, ms::kMakeVertices, mesh->vertexCount, 1)) || !data->vertices) return nullptr;
    for (int32_t v = 0; v < mesh->vertexCount; ++v)
        for (int c = 0; c < 3; ++c) data->vertices[3 * v + c] = float(mesh->vertices[3 * v + c]);

    if (mesh->hasMatrix) {
        MATRIX3D m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) m.m[r][c] = mesh->matrix[r][c];
        MATRIX3D inverse;
        inverse.Invert(m);
        bool mirrored = m.IsFlipped();
        for (int32_t v = 0; v < mesh->vertexCount; ++v) {
            float* p = data->vertices + 3 * v;
            POINT3D local = inverse.PointTransform(POINT3D(p[0], p[1], p[2]));
            if (mirrored) local.x = -local.x;  // reflected about the plane x = 0
            p[0] = local.x, p[1] = local.y, p[2] = local.z;
        }
        ab::call<ab::node::SetMatrix>(node, ab::node::kSetMatrix, static_cast<const void*>(&m), 0);
        ab::call<ab::node::MatrixSet>(node, ab::node::kMatrixSet, static_cast<const void*>(&m));
    }

    bool givenNormals = mesh->normalCount > 0;
    int32_t normalCount = givenNormals ? mesh->normalCount : mesh->vertexCount;
    if (!ok(ab::call<ms::MakeArray>(data, ms::kMakeNormals, normalCount, 1)) || (normalCount && !data->normals))
        return nullptr;
    const double* source = givenNormals ? mesh->normals : mesh->vertices;
    for (int32_t n = 0; n < normalCount; ++n) {
        POINT3D p(float(source[3 * n]), float(source[3 * n + 1]), float(source[3 * n + 2]));
        p.Normalize();
        data->normals[3 * n] = p.x, data->normals[3 * n + 1] = p.y, data->normals[3 * n + 2] = p.z;
    }

    if (mesh->texCoordCount > 0) {
        if (!ok(ab::call<ms::MakeArray>(data, ms::kMakeTexCoords, mesh->texCoordCount, 1)) || !data->texCoords)
            return nullptr;
        for (int32_t t = 0; t < 2 * mesh->texCoordCount; ++t) data->texCoords[t] = float(mesh->texCoords[t]);
    }

    if (mesh->faceCount > 0) {
        if (!ok(ab::call<ms::MakeFaces>(data, ms::kMakeFaces, mesh->faceCount, -1, 1))) return nullptr;
        if (!ok(ab::call<ms::Plain>(data, ms::kMakeFaceMaterials))) return nullptr;
        if (givenNormals && !ok(ab::call<ms::Prepare>(data, ms::kPrepare72, 0, 0))) return nullptr;
        if (!ok(ab::call<ms::Prepare>(data, ms::kPrepare71, 0, 0))) return nullptr;
        if (!ok(ab::call<ms::Plain>(data, ms::kPrepare79))) return nullptr;
        if (!data->faceVertexIndices || !data->faceFlags) return nullptr;
        for (int32_t f = 0; f < mesh->faceCount && f < data->faceCount; ++f) {
            const U3DFace& face = mesh->faces[f];
            ab::call<ms::SetIndexCount>(data, ms::kSetIndexCount, f, face.indexCount & 0xFFFF);
            // A face without indices has nothing to copy, and its arrays may be null.
            auto copy = [&](int32_t* dst, const int32_t* src) {
                if (face.indexCount == 0) return true;
                if (!dst) return false;
                std::memcpy(dst, src, sizeof(int32_t) * size_t(face.indexCount));
                return true;
            };
            if (!copy(data->faceVertexIndices[f], face.vertexIndices)) return nullptr;
            if (givenNormals &&
                !copy(ab::call<ms::Channel>(data, ms::kChannel, f, ms::kChannelNormals), face.normalIndices))
                return nullptr;
            if (mesh->texCoordCount > 0 &&
                !copy(ab::call<ms::Channel>(data, ms::kChannel, f, ms::kChannelTexCoords), face.texCoordIndices))
                return nullptr;
            data->faceFlags[f] |= 0x17;
        }
        if (!givenNormals && !ok(ab::call<ms::Plain>(data, ms::kComputeNormals))) return nullptr;
    }

    if (mesh->hasSmoothing) {
        if (!ok(ab::call<ms::Plain>(data, ms::kMakeSmoothing)) || !data->smoothing) return nullptr;
        for (int32_t f = 0; f < mesh->faceCount && f < data->faceCount; ++f) data->smoothing[f] = mesh->faces[f].smoothing;
    }
    if (mesh->flagA) data->flags |= 1u;
    if (!mesh->flagB) data->flags &= ~8u;
    return data;
}

ab::Material* U3DImporter::GetMaterial(const char* name) {
    e3_STRING wanted;
    wanted.Set(name);
    ab::MaterialList& list = sceneOf(mScene)->materials;
    for (int32_t i = 0; i < list.count; ++i) {
        auto* m = static_cast<ab::Material*>(ab::call<ab::matlist::At>(&list, ab::matlist::kAt, i));
        if (m && nameOf(m->name).Compare(wanted) == 0) return m;
    }
    return nullptr;
}

ab::Material* U3DImporter::makeMaterial(U3DMaterial* r) {
    namespace mt = ab::material;
    auto* m = static_cast<ab::Material*>(ab::call<ab::scene::CreateMaterial>(mScene, ab::scene::kCreateMaterial, 0));
    if (!m) return nullptr;
    bool shared = false;
    for (const U3DMap& map : r->maps) shared = shared || map.shared;
    if (shared)
        for (int32_t code = 0x4001; code <= 0x5901; code += 0x100) {
            int32_t v = ab::call<mt::GetProperty>(m, mt::kGetProperty, code, 0, 1);
            ab::call<mt::SetProperty>(m, mt::kSetProperty, code, intptr_t(v | 4), 1);
        }
    char name[81];
    std::memcpy(name, r->name, 80);
    name[80] = 0;
    ab::call<mt::SetName>(m, mt::kSetName, static_cast<const char*>(name));
    setColourProperty(m, 200, r->colour1);
    setColourProperty(m, 201, r->colour2);
    setColourProperty(m, 202, r->colour3);
    setFloatProperty(m, 220, r->scalarB);
    setFloatProperty(m, 210, 1.0 - r->scalarC);
    setFloatProperty(m, 221, r->scalarA);
    setFloatProperty(m, 213, r->scalarD);
    ab::call<mt::SetProperty>(m, mt::kSetProperty, 223, intptr_t(r->settingE), 1);
    if (r->settingFOn) {
        ab::call<mt::SetProperty>(m, mt::kSetProperty, 232, intptr_t(1), 1);
        setFloatProperty(m, 233, r->settingF);
    }
    static const int kBlocks[7] = {0, 2, 1, 4, 3, 5, 6};
    static const int32_t kBase[7] = {0x4000, 0x4300, 0x4100, 0x4500, 0x4200, 0x4800, 0x4700};
    for (int b : kBlocks) {
        U3DMap& map = r->maps[b];
        map.file[255] = 0;
        if (!map.file[0]) continue;
        if (b == 2 && map.amount < 0.2) map.amount = 1.0;
        int32_t g = kBase[b];
        ab::call<mt::SetProperty>(m, mt::kSetProperty, g + 8, reinterpret_cast<intptr_t>(map.file), 12);
        for (int i = 0; i < 5; ++i) setFloatProperty(m, g + 2 + i, map.p[i]);
        setFloatProperty(m, g + 7, map.amount);
        int32_t flags = ab::call<mt::GetProperty>(m, mt::kGetProperty, g + 1, 0, 1);
        ab::call<mt::SetProperty>(m, mt::kSetProperty, g + 1, intptr_t(flags | int32_t(map.flags)), 1);
    }
    return m;
}

int U3DImporter::ImportCameras(e3_SCENE* scene) {
    namespace cm = ab::camera;
    for (U3DCamera* c = mModel->cameras; c; c = c->next) {
        e3_NODE* node = makeNode(scene, "e3_camera");
        if (!node) return 0;
        nameOf(node->name).Set(c->name);
        void* camera = node->data;
        if (!camera) continue;
        POINT3D pos(float(c->position[0]), float(c->position[1]), float(c->position[2]));
        POINT3D target(float(c->target[0]), float(c->target[1]), float(c->target[2]));
        ab::call<cm::SetPoint>(camera, cm::kPosition, &pos.x);
        ab::call<cm::SetPoint>(camera, cm::kTarget, &target.x);
        POINT3D axis = target - pos;
        MATRIX3D r;
        r.SetRotate(ANGLEAXIS(axis.x, axis.y, axis.z, float(c->roll)));
        POINT3D up = r.VectorTransform(POINT3D(0, 0, 1)) + pos;
        ab::call<cm::SetPoint>(camera, cm::kUp, &up.x);
        ab::call<cm::SetFloat>(camera, cm::kSlot62, 0.1f);
        ab::call<cm::SetInt>(camera, cm::kSlot64, 2);
    }
    return 1;
}

int U3DImporter::ImportLights(e3_SCENE* scene) {
    for (U3DLight* l = mModel->lights; l; l = l->next) {
        e3_NODE* node = makeNode(scene, "e3_light");
        if (!node) return 0;
        nameOf(node->name).Set(l->name);
        POINT3D pos(float(l->position[0]), float(l->position[1]), float(l->position[2]));
        MATRIX3D m;
        m.SetTranslate(pos);
        ab::call<ab::node::SetMatrix>(node, ab::node::kSetMatrix, static_cast<const void*>(&m), 0);
        auto* light = static_cast<ab::LightData*>(node->data);
        if (!light) continue;
        for (int i = 0; i < 3; ++i) light->colour[i] = float(l->colour[i]);
        light->scalar = float(l->scalar);
        if (l->kind == 1) {
            light->type = 1;
            POINT3D dir = POINT3D(float(l->target[0]), float(l->target[1]), float(l->target[2])) - pos;
            dir.Normalize();
            light->direction[0] = dir.x, light->direction[1] = dir.y, light->direction[2] = dir.z;
            light->angle128 = toRadians(l->coneB);
            light->angle132 = toRadians(l->coneA);
            if (l->rangesOn) {
                light->rangesFlag = 1;
                light->range120 = float(l->rangeB);
                light->range124 = float(l->rangeA);
            }
        } else {
            light->type = 3;
        }
    }
    return 1;
}

e3_NODE* U3DImporter::findNode(const char* name) {
    char text[81];
    std::memcpy(text, name, 80);
    text[80] = 0;
    ab::NodeTable& table = sceneOf(mScene)->nodeTable;
    return static_cast<e3_NODE*>(ab::call<ab::nodetable::Find>(&table, ab::nodetable::kFind, static_cast<const char*>(text)));
}

int U3DImporter::ImportKeyFrameData(e3_SCENE* scene) {
    namespace nd = ab::node;
    for (U3DKeyFrame* k = mModel->keyFrames; k; k = k->next) {
        e3_NODE* node = findNode(k->name);
        if (!node) continue;
        k->instance[79] = 0;
        if (k->instance[0] && !sameName(k->instance, k->name)) {
            e3_NODE* inst = makeNode(scene, nullptr);
            if (!inst) return 0;
            ab::call<nd::SetName>(inst, nd::kSetName, static_cast<const char*>(k->instance));
            copyName(k->name, k->instance);
            ab::call<nd::SetObject>(inst, nd::kSetData, node->data);
            node = inst;
        } else if (k->type == 3 || k->type == 5) {
            int32_t kind = ab::call<nd::Kind>(node, nd::kKind);
            if ((kind == 3 || kind == 4) && !ab::call<nd::Target>(node, nd::kTarget)) {
                e3_NODE* target = makeNode(scene, nullptr);
                if (!target) return 0;
                ab::call<nd::SetObject>(node, nd::kSetTarget, static_cast<void*>(target));
                char name[81];
                std::memcpy(name, k->name, 80);
                name[80] = 0;
                ab::call<nd::SetName>(target, nd::kSetName, static_cast<const char*>(name));
            }
        }
        for (U3DKeyFrame* p = mModel->keyFrames; p; p = p->next) {
            if (p->nodeId != k->parentId) continue;
            e3_NODE* parent = findNode(p->name);
            if (!parent) {
                parent = makeNode(scene, nullptr);
                if (!parent) return 0;
                p->instance[79] = 0;
                ab::call<nd::SetName>(parent, nd::kSetName, static_cast<const char*>(p->instance));
                copyName(p->name, p->instance);
            }
            ab::call<nd::SetObject>(node, nd::kSetParent, static_cast<void*>(parent));
        }
    }
    return 1;
}

int U3DImporter::ImportAnimationData(e3_SCENE* scene) {
    namespace sc = ab::scene;
    double fps = mModel->fps;
    ab::call<sc::TimeValue>(scene, sc::kFrameRate, float(fps));
    ab::call<sc::TimeMode>(scene, sc::kTimeMode, 0, 2);
    ab::call<sc::TimeValue>(scene, sc::kStartTime, float(mModel->animA));
    ab::call<sc::TimeValue>(scene, sc::kEndTime, float(double(mModel->animB) / fps));
    for (U3DKeyFrame* k = mModel->keyFrames; k; k = k->next) {
        e3_NODE* node = findNode(k->name);
        if (!node || k->type < 0 || k->type > 6) continue;
        switch (k->type) {
        case 0: ImportAmbientNodeData(scene, k, node); break;
        case 1: ImportObjectNodeData(scene, k, node); break;
        case 2: ImportCameraNodeData(scene, k, node); break;
        case 3: ImportTargetNodeData(scene, k, node); break;
        case 4: ImportLightNodeData(scene, k, node); break;
        case 5: ImportLTargetNodeData(scene, k, node); break;
        default: ImportSpotNodeData(scene, k, node); break;
        }
    }
    return 1;
}

float U3DImporter::keyTime(int32_t frame) const { return float(double(float(frame)) / mModel->fps); }

void* U3DImporter::transformController(U3DKeyFrame* key, e3_NODE* node) {
    void* c = ab::call<ab::node::Controller>(node, ab::node::kController, 99);
    if (!c) c = ab::call<ab::node::Controller>(node, ab::node::kMakeController, 99);
    if (!c) return nullptr;
    float pivot[3] = {float(key->pivot[0]), float(key->pivot[1]), float(key->pivot[2])};
    ab::call<ab::xform::Pivot>(c, ab::xform::kPivot, static_cast<const float*>(pivot));
    return c;
}

namespace {
enum TrackKind { kVector3, kRotation, kValue, kRoll, kFov };

void xformKeys(void* c, U3DTrack* t, int slot, int32_t channel, float (*time)(const void*, int32_t),
               const void* self) {
    if (!t) return;
    for (uint32_t i = 0; i < t->keyCount; ++i) {
        const U3DKey& k = t->keys[i];
        void* key = ab::call<ab::xform::AddKey>(c, slot, time(self, k.frame), 0);
        ab::call<ab::xform::KeyFlags>(c, ab::xform::kKeyFlags, channel, uint32_t(k.flags), 0);
        if (!key) continue;
        float v[4] = {float(k.vector[0]), float(k.vector[1]), float(k.vector[2]), float(k.angle)};
        ab::call<ab::key::SetVector>(key, ab::key::kSetVector, static_cast<const float*>(v));
    }
}
}  // namespace

void U3DImporter::positionKeys(void* c, U3DTrack* track) {
    xformKeys(c, track, ab::xform::kPositionKey, 1,
              [](const void* self, int32_t f) { return static_cast<const U3DImporter*>(self)->keyTime(f); }, this);
}

void U3DImporter::valueTrack(e3_NODE* node, int32_t code, U3DTrack* track, int kind) {
    if (!track) return;
    void* c = ab::call<ab::node::Controller>(node, ab::node::kMakeController, code);
    if (!c) return;
    for (uint32_t i = 0; i < track->keyCount; ++i) {
        const U3DKey& k = track->keys[i];
        void* key = ab::call<ab::valuectl::AddKey>(c, ab::valuectl::kAddKey, keyTime(k.frame), 0);
        ab::call<ab::valuectl::KeyFlags>(c, ab::valuectl::kKeyFlags, uint32_t(k.flags), 0);
        if (!key) continue;
        if (kind == kVector3) {
            float v[3] = {float(k.vector[0]), float(k.vector[1]), float(k.vector[2])};
            ab::call<ab::key::SetVector>(key, ab::key::kSetVector, static_cast<const float*>(v));
        } else {
            float v = kind == kRoll ? toRadians(k.value) : float(double(float(900.0 / k.value)) * kPi / 180.0);
            ab::call<ab::key::SetValue>(key, ab::key::kSetValue, v);
        }
    }
}

int U3DImporter::ImportAmbientNodeData(e3_SCENE*, U3DKeyFrame* key, e3_NODE* node) {
    if (!key->colour) return 0;
    valueTrack(node, 200, key->colour, kVector3);
    return 1;
}

int U3DImporter::ImportObjectNodeData(e3_SCENE*, U3DKeyFrame* key, e3_NODE* node) {
    if (!key->position && !key->rotation && !key->scale && !key->morph && !key->hide) return 0;
    void* c = transformController(key, node);
    if (!c) return 0;
    auto time = [](const void* self, int32_t f) { return static_cast<const U3DImporter*>(self)->keyTime(f); };
    xformKeys(c, key->position, ab::xform::kPositionKey, 1, time, this);
    xformKeys(c, key->rotation, ab::xform::kRotationKey, 2, time, this);
    xformKeys(c, key->scale, ab::xform::kScaleKey, 3, time, this);
    return 1;
}

int U3DImporter::ImportCameraNodeData(e3_SCENE*, U3DKeyFrame* key, e3_NODE* node) {
    if (!key->fov && !key->position && !key->roll) return 0;
    if (key->position) {
        void* c = transformController(key, node);
        if (!c) return 0;
        positionKeys(c, key->position);
    }
    valueTrack(node, 500, key->roll, kRoll);
    valueTrack(node, 501, key->fov, kFov);
    return 1;
}

int U3DImporter::ImportTargetNodeData(e3_SCENE*, U3DKeyFrame* key, e3_NODE* node) {
    if (!key->position) return 0;
    void* c = transformController(key, node);
    if (!c) return 0;
    positionKeys(c, key->position);
    return 1;
}

int U3DImporter::ImportLTargetNodeData(e3_SCENE* s, U3DKeyFrame* key, e3_NODE* node) {
    return ImportTargetNodeData(s, key, node);
}

int U3DImporter::ImportSpotNodeData(e3_SCENE* s, U3DKeyFrame* key, e3_NODE* node) {
    return ImportTargetNodeData(s, key, node);
}

int U3DImporter::ImportLightNodeData(e3_SCENE*, U3DKeyFrame* key, e3_NODE* node) {
    if (!key->position && !key->colour && !key->hotspot && !key->falloff && !key->roll) return 0;
    void* c = transformController(key, node);
    if (!c) return 0;
    positionKeys(c, key->position);
    valueTrack(node, 400, key->colour, kVector3);
    valueTrack(node, 500, key->roll, kRoll);
    return 1;
}
