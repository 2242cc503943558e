#include "platform/hosts/e3d/Model.h"

#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace hostkit::e3d {

void copyName(char (&dst)[80], const std::string& name) {
    std::memset(dst, 0, sizeof dst);
    std::memcpy(dst, name.data(), name.size() < 79 ? name.size() : 79);
}

Model::Model() = default;

template <class T>
T& Model::append(T*& head, std::deque<T>& store) {
    store.emplace_back();
    T& r = store.back();
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    T** link = &head;
    while (*link) link = &(*link)->next;
    *link = &r;
    return r;
}

int32_t* Model::ints(std::vector<int32_t> values) {
    mInts.push_back(std::move(values));
    return mInts.back().empty() ? nullptr : mInts.back().data();
}

double* Model::doubles(std::vector<double> values) {
    mDoubles.push_back(std::move(values));
    return mDoubles.back().empty() ? nullptr : mDoubles.back().data();
}

U3DMesh& Model::addMesh(const std::string& name, const std::vector<double>& vertices,
                        const std::vector<std::vector<int32_t>>& faces, const std::vector<int32_t>& materials) {
    U3DMesh& m = append(mModel.meshes, mMeshes);
    copyName(m.name, name);
    m.vertexCount = int32_t(vertices.size() / 3);
    m.vertices = doubles(vertices);
    mFaces.emplace_back(faces.size());
    std::vector<U3DFace>& fs = mFaces.back();
    for (size_t i = 0; i < faces.size(); ++i) {
        std::memset(&fs[i], 0, sizeof fs[i]);
        fs[i].indexCount = int32_t(faces[i].size());
        fs[i].vertexIndices = ints(faces[i]);
        fs[i].material = i < materials.size() ? materials[i] : -1;
    }
    m.faceCount = int32_t(fs.size());
    m.faces = fs.empty() ? nullptr : fs.data();
    m.flagB = 1;
    return m;
}

U3DMaterial& Model::addMaterial(const std::string& name) {
    U3DMaterial& m = append(mModel.materials, mMaterials);
    copyName(m.name, name);
    return m;
}

U3DCamera& Model::addCamera(const std::string& name) {
    U3DCamera& c = append(mModel.cameras, mCameras);
    copyName(c.name, name);
    return c;
}

U3DLight& Model::addLight(const std::string& name) {
    U3DLight& l = append(mModel.lights, mLights);
    copyName(l.name, name);
    return l;
}

U3DKeyFrame& Model::addKeyFrame(const std::string& name, int32_t type, int32_t nodeId, int32_t parentId) {
    U3DKeyFrame& k = append(mModel.keyFrames, mKeyFrames);
    copyName(k.name, name);
    k.type = type;
    k.nodeId = nodeId;
    k.parentId = parentId;
    return k;
}

U3DTrack* Model::addTrack(const std::vector<U3DKey>& keys) {
    mKeys.push_back(keys);
    mTracks.emplace_back();
    U3DTrack& t = mTracks.back();
    t.flags = 0;
    t.keyCount = uint32_t(keys.size());
    t.keys = mKeys.back().empty() ? nullptr : mKeys.back().data();
    return &t;
}

namespace {

U3DKey makeKey(const Lib3dsTcb& tcb) {
    U3DKey k{};
    k.frame = tcb.frame;
    k.flags = tcb.flags;
    return k;
}

template <class KeyT, class F>
std::vector<U3DKey> keysOf(KeyT* first, F&& fill) {
    std::vector<U3DKey> out;
    for (KeyT* k = first; k; k = k->next) {
        U3DKey key = makeKey(k->tcb);
        fill(*k, key);
        out.push_back(key);
    }
    return out;
}

void vectorOf(const Lib3dsLin3Key& k, U3DKey& key) {
    for (int i = 0; i < 3; ++i) key.vector[i] = k.value[i];
}

void valueOf(const Lib3dsLin1Key& k, U3DKey& key) { key.value = k.value; }

constexpr double kPi = 3.14159265358979323846;

uint32_t le32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The chunks inside [begin, end) must each fit; containers are checked inside too. lib3ds trusts
// the lengths, so a cut or damaged file is refused here before it reaches the library.
bool chunksFit(const std::vector<unsigned char>& b, size_t begin, size_t end, int depth) {
    size_t at = begin;
    while (at < end) {
        if (end - at < 6) return false;
        uint16_t id = uint16_t(b[at] | b[at + 1] << 8);
        uint32_t len = le32(&b[at + 2]);
        if (len < 6 || len > end - at) return false;
        bool container = id == 0x3D3D || id == 0xB000 || id == 0xAFFF || id == 0x4100 || (id >= 0xB001 && id <= 0xB007);
        if (container && depth < 8 && !chunksFit(b, at + 6, at + len, depth + 1)) return false;
        if (id == 0x4000 && depth < 8) {  // named object: its name, then chunks
            size_t name = at + 6;
            while (name < at + len && b[name]) ++name;
            if (name >= at + len || !chunksFit(b, name + 1, at + len, depth + 1)) return false;
        }
        at += len;
    }
    return true;
}

std::string checkChunks(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "cannot read " + path;
    std::vector<unsigned char> b;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
    if (b.size() < 6 || (b[0] | b[1] << 8) != 0x4D4D) return "not a 3D Studio file: " + path;
    uint32_t len = le32(&b[2]);
    if (len > b.size()) return "truncated 3D Studio file: " + path + " declares " + std::to_string(len) + " bytes, has " + std::to_string(b.size());
    if (len < 6 || !chunksFit(b, 6, len, 0)) return "corrupt 3D Studio file: " + path + " (a chunk does not fit its parent)";
    return "";
}

}  // namespace

std::string Model::load3ds(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "cannot read " + path;
    std::string bad = checkChunks(path);
    if (!bad.empty()) return bad;
    Lib3dsFile* file = lib3ds_file_load(path.c_str());
    if (!file) return "not a readable 3D Studio file: " + path;
    std::unique_ptr<Lib3dsFile, void (*)(Lib3dsFile*)> guard(file, lib3ds_file_free);

    mModel.unitScale = file->master_scale;
    for (int i = 0; i < 3; ++i) mModel.colour[i] = file->ambient[i];
    mModel.animA = file->segment_from;
    mModel.animB = file->segment_to;
    mModel.fps = 0;  // .3ds keeps no frame rate: the importer's default applies

    std::vector<std::string> materialNames;
    for (Lib3dsMaterial* m = file->materials; m; m = m->next) {
        U3DMaterial& r = addMaterial(m->name);
        materialNames.push_back(r.name);
        for (int i = 0; i < 3; ++i) {
            r.colour1[i] = m->ambient[i];
            r.colour2[i] = m->diffuse[i];
            r.colour3[i] = m->specular[i];
        }
        r.scalarA = m->shininess;
        r.scalarB = m->shin_strength;
        r.scalarC = m->transparency;
        r.scalarD = m->self_ilpct;
        r.settingE = m->two_sided ? 1 : 0;
        r.settingFOn = m->use_wire ? 1 : 0;
        r.settingF = m->wire_size;
        const Lib3dsTextureMap* maps[7] = {&m->texture1_map, &m->bump_map,     &m->opacity_map,   &m->reflection_map,
                                           &m->specular_map, &m->self_illum_map, &m->shininess_map};
        for (int b = 0; b < 7; ++b) {
            U3DMap& map = r.maps[b];
            std::strncpy(map.file, maps[b]->name, sizeof map.file - 1);
            map.amount = maps[b]->percent;
            map.p[0] = maps[b]->scale[0], map.p[1] = maps[b]->scale[1];
            map.p[2] = maps[b]->offset[0], map.p[3] = maps[b]->offset[1];
            map.p[4] = maps[b]->rotation;
            map.flags = maps[b]->flags;
        }
    }

    for (Lib3dsMesh* m = file->meshes; m; m = m->next) {
        std::vector<double> vertices;
        for (Lib3dsDword i = 0; i < m->points; ++i)
            for (int c = 0; c < 3; ++c) vertices.push_back(m->pointL[i].pos[c]);
        std::vector<std::vector<int32_t>> faces;
        std::vector<int32_t> materials;
        for (Lib3dsDword f = 0; f < m->faces; ++f) {
            const Lib3dsFace& face = m->faceL[f];
            faces.push_back({face.points[0], face.points[1], face.points[2]});
            int32_t position = -1;
            for (size_t i = 0; i < materialNames.size(); ++i)
                if (std::strncmp(materialNames[i].c_str(), face.material, 64) == 0) {
                    position = int32_t(i);
                    break;
                }
            materials.push_back(position);
        }
        U3DMesh& r = addMesh(m->name, vertices, faces, materials);
        r.flagA = 0;
        r.flagB = 1;
        r.hasMatrix = 1;
        for (int row = 0; row < 4; ++row)
            for (int c = 0; c < 3; ++c) r.matrix[row][c] = m->matrix[row][c];
        r.hasSmoothing = 1;
        for (Lib3dsDword f = 0; f < m->faces; ++f) const_cast<U3DFace&>(r.faces[f]).smoothing = m->faceL[f].smoothing;
        // Texture coordinates are per vertex in a .3ds mesh.
        if (m->texels > 0 && m->texels >= m->points) {
            std::vector<double> uv;
            for (Lib3dsDword i = 0; i < m->texels; ++i) uv.push_back(m->texelL[i][0]), uv.push_back(m->texelL[i][1]);
            r.texCoordCount = int32_t(m->texels);
            r.texCoords = doubles(uv);
            for (Lib3dsDword f = 0; f < m->faces; ++f) r.faces[f].texCoordIndices = r.faces[f].vertexIndices;
        }
    }

    for (Lib3dsCamera* c = file->cameras; c; c = c->next) {
        U3DCamera& r = addCamera(c->name);
        for (int i = 0; i < 3; ++i) r.position[i] = c->position[i], r.target[i] = c->target[i];
        r.roll = c->roll * kPi / 180.0;  // lib3ds keeps degrees; the model holds radians
        r.lens = c->fov;
    }

    for (Lib3dsLight* l = file->lights; l; l = l->next) {
        U3DLight& r = addLight(l->name);
        r.kind = l->spot_light ? 1 : 0;
        for (int i = 0; i < 3; ++i) r.position[i] = l->position[i], r.target[i] = l->spot[i], r.colour[i] = l->color[i];
        r.coneA = l->hot_spot;
        r.coneB = l->fall_off;
        r.rangesOn = l->attenuation != 0 ? 1 : 0;
        r.rangeA = l->inner_range;
        r.rangeB = l->outer_range;
        r.scalar = l->multiplier;
    }

    // Depth first in file order, children after their parent, as lib3ds links them.
    std::vector<Lib3dsNode*> stack;
    for (Lib3dsNode* n = file->nodes; n; n = n->next) stack.push_back(n);
    std::vector<Lib3dsNode*> ordered;
    std::vector<Lib3dsNode*> pending(stack.rbegin(), stack.rend());
    while (!pending.empty()) {
        Lib3dsNode* n = pending.back();
        pending.pop_back();
        ordered.push_back(n);
        std::vector<Lib3dsNode*> kids;
        for (Lib3dsNode* c = n->childs; c; c = c->next) kids.push_back(c);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) pending.push_back(*it);
    }
    for (Lib3dsNode* n : ordered) {
        int32_t type = -1;
        switch (n->type) {
        case LIB3DS_AMBIENT_NODE: type = 0; break;
        case LIB3DS_OBJECT_NODE: type = 1; break;
        case LIB3DS_CAMERA_NODE: type = 2; break;
        case LIB3DS_TARGET_NODE: type = 3; break;
        case LIB3DS_LIGHT_NODE: type = 4; break;
        case LIB3DS_SPOT_NODE: type = 5; break;  // lib3ds reads light targets as spot nodes
        default: type = 7; break;
        }
        int32_t parent = n->parent_id == LIB3DS_NO_PARENT ? 65535 : n->parent_id;
        U3DKeyFrame& k = addKeyFrame(n->name, type, n->node_id, parent);
        const Lib3dsNodeData& d = n->data;
        switch (n->type) {
        case LIB3DS_AMBIENT_NODE:
            if (d.ambient.col_track.keyL) k.colour = addTrack(keysOf(d.ambient.col_track.keyL, vectorOf));
            break;
        case LIB3DS_OBJECT_NODE:
            copyName(k.instance, d.object.instance);
            for (int i = 0; i < 3; ++i) k.pivot[i] = d.object.pivot[i];
            if (d.object.pos_track.keyL) k.position = addTrack(keysOf(d.object.pos_track.keyL, vectorOf));
            if (d.object.rot_track.keyL)
                k.rotation = addTrack(keysOf(d.object.rot_track.keyL, [](const Lib3dsQuatKey& q, U3DKey& key) {
                    for (int i = 0; i < 3; ++i) key.vector[i] = q.axis[i];
                    key.angle = q.angle;
                }));
            if (d.object.scl_track.keyL) k.scale = addTrack(keysOf(d.object.scl_track.keyL, vectorOf));
            if (d.object.morph_track.keyL)
                k.morph = addTrack(keysOf(d.object.morph_track.keyL, [](const Lib3dsMorphKey&, U3DKey&) {}));
            if (d.object.hide_track.keyL)
                k.hide = addTrack(keysOf(d.object.hide_track.keyL, [](const Lib3dsBoolKey&, U3DKey&) {}));
            break;
        case LIB3DS_CAMERA_NODE:
            if (d.camera.pos_track.keyL) k.position = addTrack(keysOf(d.camera.pos_track.keyL, vectorOf));
            if (d.camera.fov_track.keyL) k.fov = addTrack(keysOf(d.camera.fov_track.keyL, valueOf));
            if (d.camera.roll_track.keyL) k.roll = addTrack(keysOf(d.camera.roll_track.keyL, valueOf));
            break;
        case LIB3DS_TARGET_NODE:
            if (d.target.pos_track.keyL) k.position = addTrack(keysOf(d.target.pos_track.keyL, vectorOf));
            break;
        case LIB3DS_LIGHT_NODE:
            if (d.light.pos_track.keyL) k.position = addTrack(keysOf(d.light.pos_track.keyL, vectorOf));
            if (d.light.col_track.keyL) k.colour = addTrack(keysOf(d.light.col_track.keyL, vectorOf));
            if (d.light.hotspot_track.keyL) k.hotspot = addTrack(keysOf(d.light.hotspot_track.keyL, valueOf));
            if (d.light.falloff_track.keyL) k.falloff = addTrack(keysOf(d.light.falloff_track.keyL, valueOf));
            if (d.light.roll_track.keyL) k.roll = addTrack(keysOf(d.light.roll_track.keyL, valueOf));
            break;
        case LIB3DS_SPOT_NODE:
            if (d.spot.pos_track.keyL) k.position = addTrack(keysOf(d.spot.pos_track.keyL, vectorOf));
            break;
        default: break;
        }
    }
    return "";
}

}  // namespace hostkit::e3d
