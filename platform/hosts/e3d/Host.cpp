#include "platform/hosts/e3d/Host.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <type_traits>

#include "platform/hosts/common/Traps.h"

namespace hostkit::e3d {

namespace ab = e3abi;

namespace {
Host* gHost = nullptr;

// The kinds of host object, as fault rules and handle checks name them.
enum Kind { kInterface, kScene, kNodeTable, kMaterialList, kNode, kMesh, kMaterial, kCamera, kTransform, kValue, kKey };
const char* const kKindNames[] = {"interface", "scene",  "nodes",        "materials",  "node", "mesh",
                                  "material",  "camera", "controller99", "controller", "key"};

int kindNamed(const std::string& name) {
    for (int k = 0; k < int(std::size(kKindNames)); ++k)
        if (name == kKindNames[k]) return k;
    return -1;
}

std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

std::string floats(const float* f, int n) {
    std::string s = "(";
    for (int i = 0; i < n; ++i) s += (i ? ", " : "") + number(f[i]);
    return s + ")";
}
}  // namespace

std::wstring fieldText(const ab::e3_STRING_FIELD& field) {
    if (!field.block) return L"";
    int32_t len = *static_cast<const int32_t*>(field.block);
    const wchar_t* chars = reinterpret_cast<const wchar_t*>(static_cast<const char*>(field.block) + 4);
    return std::wstring(chars, size_t(len));
}

std::string utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t w : text) {
        uint32_t c = uint32_t(w);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F)), out += char(0x80 | ((c >> 6) & 0x3F)),
                out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string HNode::name() const {
    std::wstring n = fieldText(abi.name);
    return n.empty() ? slotName : utf8(n);
}

// Every slot the importer calls, grouped by object.
struct Slots;

// Each offered slot first checks that it was called on a live object of its kind (else the
// session breaks: journalled, counted as a trap, answered 0 or null), then applies a fault rule.
template <int K, int S, auto Fn, class F = decltype(Fn)>
struct Guard;
template <int K, int S, auto Fn, class R, class... A>
struct Guard<K, S, Fn, R (*)(void*, A...)> {
    static R call(void* self, A... args) {
        Host& host = *gHost;
        if (!host.known(K, self)) {
            host.badHandle(std::string(kKindNames[K]) + "." + std::to_string(S));
            return R();
        }
        int32_t code = 0;
        if (host.faulted(K, S, code)) {
            host.journal().add(std::string(kKindNames[K]) + "." + std::to_string(S) + " fails by rule");
            if constexpr (std::is_pointer_v<R>)
                return nullptr;
            else
                return R(code);
        }
        return Fn(self, args...);
    }
};

struct Slots {
    static Host& h() { return *gHost; }
    static void log(std::string s) { h().mJournal.add(std::move(s)); }
    static std::string nodeDesc(const void* n) {
        HNode* node = h().node(n);
        return node ? "node#" + std::to_string(node->id) : "node#?";
    }

    // e3_interface
    static uintptr_t languageTable(void*, uintptr_t module) {
        log("interface.2 module " + std::to_string(module));
        return 0x4C00 + module;
    }
    static const wchar_t* languageString(void*, uintptr_t table, int32_t number) {
        log("interface.3 table " + std::to_string(table) + " string " + std::to_string(number));
        auto it = h().mLanguage.find(number);
        return it == h().mLanguage.end() ? L"" : it->second.c_str();
    }
    static int32_t progress(void*, int32_t zero, const wchar_t* text) {
        std::wstring t = text ? text : L"";
        log("interface.5 " + std::to_string(zero) + " \"" + utf8(t) + "\"");
        h().mProgress.push_back(t);
        return 1;
    }
    static int32_t registerImporter(void*, const ab::e3_IMPORTINFO* info) {
        log("interface.10 register");
        if (!info) return 0;
        Host& host = h();
        host.mRegistered = true;
        const uint8_t* b = reinterpret_cast<const uint8_t*>(info);
        host.mRegistration.assign(b, b + sizeof *info);
        host.mRegExtension = info->extension ? info->extension : L"";
        host.mRegName = info->name ? info->name : L"";
        host.mRegImport = info->importFunction;
        host.mRegModule = info->module;
        return 1;
    }

    // e3_SCENE
    static int32_t sceneProperty(void*, int32_t code, intptr_t value, int32_t type) {
        Host& host = h();
        const void* p = reinterpret_cast<const void*>(value);
        if (code == 1021) {
            host.mSceneName = p ? static_cast<const wchar_t*>(p) : L"";
            log("scene.6 1021 \"" + utf8(host.mSceneName) + "\" type " + std::to_string(type));
        } else {
            int n = code == 1004 ? 3 : 1;
            std::vector<float> v(size_t(n), 0.0f);
            if (p) std::memcpy(v.data(), p, sizeof(float) * size_t(n));
            host.mSceneFloats[code] = v;
            log("scene.6 " + std::to_string(code) + " " + floats(v.data(), n) + " type " + std::to_string(type));
        }
        return 1;
    }
    static void* createNode(void*, int32_t a, int32_t b, const char* cls) {
        log("scene.45 " + std::to_string(a) + " " + std::to_string(b) + " " + (cls ? std::string(cls) : "null"));
        return &h().makeNode(cls)->abi;
    }
    static void* createMaterial(void*, int32_t a) {
        log("scene.68 " + std::to_string(a));
        Host& host = h();
        auto m = std::make_unique<HMaterial>();
        m->abi.vtbl = materialTable();
        HMaterial* raw = m.get();
        host.mMaterials.push_back(std::move(m));
        host.mMaterialByAbi[&raw->abi] = raw;
        host.mScene.materials.count = int32_t(host.mMaterials.size());
        return &raw->abi;
    }
    static int32_t timeMode(void*, int32_t a, int32_t b) {
        log("scene.135 " + std::to_string(a) + " " + std::to_string(b));
        return 1;
    }
    static int32_t frameRate(void*, float v) {
        log("scene.138 " + number(v));
        h().mFrameRate = v;
        return 1;
    }
    static int32_t startTime(void*, float v) {
        log("scene.142 " + number(v));
        h().mStart = v;
        return 1;
    }
    static int32_t endTime(void*, float v) {
        log("scene.143 " + number(v));
        h().mEnd = v;
        return 1;
    }
    static int32_t finish(void*, void* host, int32_t code) {
        log(std::string("scene.183 ") + (host == &h().mInterface ? "interface" : "other") + " " + std::to_string(code));
        h().mFinished = true;
        return 1;
    }
    static void* materialAt(void*, int32_t index) {
        Host& host = h();
        if (index < 0 || size_t(index) >= host.mMaterials.size()) return nullptr;
        return &host.mMaterials[size_t(index)]->abi;
    }
    static void* findNode(void*, const char* name) {
        log(std::string("nodes.18 \"") + (name ? name : "") + "\"");
        if (!name) return nullptr;
        for (auto& n : h().mNodes)  // the first match (T-G2)
            if (n->name() == name) return &n->abi;
        return nullptr;
    }

    // e3_NODE
    static int32_t kind(void* n) { return h().node(n)->kind; }
    static int32_t setName(void* n, const char* name) {
        log(nodeDesc(n) + ".18 \"" + (name ? name : "") + "\"");
        h().node(n)->slotName = name ? name : "";
        return 1;
    }
    static void* makeController(void* n, int32_t code) {
        log(nodeDesc(n) + ".26 " + std::to_string(code));
        return &h().makeController(*h().node(n), code)->abi;
    }
    static void* controller(void* n, int32_t code) {
        log(nodeDesc(n) + ".29 " + std::to_string(code));
        for (HController* c : h().node(n)->controllers)
            if (c->code == code) return &c->abi;
        return nullptr;
    }
    static int32_t setMatrix(void* n, const void* m, int32_t zero) {
        log(nodeDesc(n) + ".37 " + std::to_string(zero));
        HNode* node = h().node(n);
        if (m) std::memcpy(node->matrix, m, sizeof node->matrix);
        node->hasMatrix = m != nullptr;
        return 1;
    }
    static int32_t matrixSet(void* n, const void*) {
        log(nodeDesc(n) + ".41");
        h().node(n)->matrixSetCalls++;
        return 1;
    }
    static int32_t setParent(void* n, void* parent) {
        log(nodeDesc(n) + ".47 " + nodeDesc(parent));
        if (!h().node(parent)) return h().badHandle("node.47 parent"), 0;
        h().node(n)->parent = h().node(parent);
        return 1;
    }
    static int32_t setData(void* n, void* data) {
        log(nodeDesc(n) + ".50");
        Host& host = h();
        if (data && !host.mMeshByAbi.count(data) && !host.mCameraByAbi.count(data) && !host.mLightByAbi.count(data))
            return host.badHandle("node.50 data"), 0;
        static_cast<ab::Node*>(n)->data = data;
        return 1;
    }
    static int32_t setTarget(void* n, void* target) {
        log(nodeDesc(n) + ".72 " + nodeDesc(target));
        if (!h().node(target)) return h().badHandle("node.72 target"), 0;
        h().node(n)->target = h().node(target);
        return 1;
    }
    static void* target(void* n) {
        log(nodeDesc(n) + ".73");
        HNode* t = h().node(n)->target;
        return t ? &t->abi : nullptr;
    }

    // mesh data
    static HMesh& meshOf(void* m) { return *h().mMeshByAbi.at(m); }
    static void refresh(HMesh& m) {
        m.abi.vertices = m.vertices.empty() ? nullptr : m.vertices.data();
        m.abi.vertexCount = int32_t(m.vertices.size() / 3);
        m.abi.texCoords = m.texCoords.empty() ? nullptr : m.texCoords.data();
        m.abi.normals = m.normals.empty() ? nullptr : m.normals.data();
        m.abi.smoothing = m.smoothing.empty() ? nullptr : m.smoothing.data();
        m.abi.faceFlags = m.faceFlags.empty() ? nullptr : m.faceFlags.data();
        m.abi.faceMaterials = m.faceMaterials.empty() ? nullptr : m.faceMaterials.data();
        m.faceIndexPointers.resize(m.faces.size());
        for (size_t f = 0; f < m.faces.size(); ++f)
            m.faceIndexPointers[f] = m.faces[f].vertices.empty() ? nullptr : m.faces[f].vertices.data();
        m.abi.faceVertexIndices = m.faceIndexPointers.empty() ? nullptr : m.faceIndexPointers.data();
        m.abi.faceCount = int32_t(m.faces.size());
    }
    static bool sane(int32_t count) { return count >= 0 && count <= (1 << 26); }
    static int32_t makeVertices(void* m, int32_t count, int32_t one) {
        log("mesh.66 " + std::to_string(count) + " " + std::to_string(one));
        if (!sane(count)) return -1;
        meshOf(m).vertices.assign(size_t(count) * 3, 0.0f);
        refresh(meshOf(m));
        return 1;
    }
    static int32_t makeTexCoords(void* m, int32_t count, int32_t one) {
        log("mesh.67 " + std::to_string(count) + " " + std::to_string(one));
        if (!sane(count)) return -1;
        meshOf(m).texCoords.assign(size_t(count) * 2, 0.0f);
        refresh(meshOf(m));
        return 1;
    }
    static int32_t makeNormals(void* m, int32_t count, int32_t one) {
        log("mesh.68 " + std::to_string(count) + " " + std::to_string(one));
        if (!sane(count)) return -1;
        meshOf(m).normals.assign(size_t(count) * 3, 0.0f);
        refresh(meshOf(m));
        return 1;
    }
    static int32_t makeFaces(void* m, int32_t count, int32_t a, int32_t b) {
        log("mesh.70 " + std::to_string(count) + " " + std::to_string(a) + " " + std::to_string(b));
        if (!sane(count)) return -1;
        HMesh& mesh = meshOf(m);
        mesh.faces.assign(size_t(count), HFace{});
        mesh.faceFlags.assign(size_t(count), 0);
        refresh(mesh);
        return 1;
    }
    static int32_t makeFaceMaterials(void* m) {
        log("mesh.75");
        HMesh& mesh = meshOf(m);
        mesh.faceMaterials.assign(mesh.faces.size(), nullptr);
        refresh(mesh);
        return 1;
    }
    static int32_t prepare71(void*, int32_t a, int32_t b) {
        log("mesh.71 " + std::to_string(a) + " " + std::to_string(b));
        return 1;
    }
    static int32_t prepare72(void*, int32_t a, int32_t b) {
        log("mesh.72 " + std::to_string(a) + " " + std::to_string(b));
        return 1;
    }
    static int32_t prepare79(void*) {
        log("mesh.79");
        return 1;
    }
    static int32_t makeSmoothing(void* m) {
        log("mesh.80");
        HMesh& mesh = meshOf(m);
        mesh.smoothing.assign(mesh.faces.size(), 0);
        refresh(mesh);
        return 1;
    }
    static int32_t computeNormals(void* m) {
        log("mesh.95");
        meshOf(m).normalsComputed = true;
        return 1;
    }
    static int32_t setIndexCount(void* m, int32_t face, int32_t count) {
        HMesh& mesh = meshOf(m);
        if (face < 0 || size_t(face) >= mesh.faces.size() || count < 0 || count > 0xFFFF) return -1;
        HFace& f = mesh.faces[size_t(face)];
        f.vertices.assign(size_t(count), 0);
        f.normals.assign(size_t(count), 0);
        f.texCoords.assign(size_t(count), 0);
        refresh(mesh);
        return 1;
    }
    static int32_t* channel(void* m, int32_t face, int32_t ch) {
        HMesh& mesh = meshOf(m);
        if (face < 0 || size_t(face) >= mesh.faces.size()) return nullptr;
        HFace& f = mesh.faces[size_t(face)];
        std::vector<int32_t>& v = ch == ab::mesh::kChannelNormals ? f.normals : f.texCoords;
        if (ch != ab::mesh::kChannelNormals && ch != ab::mesh::kChannelTexCoords) return nullptr;
        return v.empty() ? nullptr : v.data();
    }

    // materials
    static HMaterial& materialOf(void* m) { return *h().mMaterialByAbi.at(m); }
    static int32_t materialSet(void* m, int32_t code, intptr_t value, int32_t type) {
        HMaterial& mat = materialOf(m);
        HMaterial::Property& p = mat.properties[code];
        p.type = type;
        const void* ptr = reinterpret_cast<const void*>(value);
        std::string shown;
        if (type == 12) {
            p.text = ptr ? static_cast<const char*>(ptr) : "";
            shown = "\"" + p.text + "\"";
        } else if (type == 3 || (type == 1 && (code == 200 || code == 201 || code == 202))) {
            int n = type == 3 ? 1 : 3;
            p.floats.assign(size_t(n), 0.0f);
            if (ptr) std::memcpy(p.floats.data(), ptr, sizeof(float) * size_t(n));
            shown = floats(p.floats.data(), n);
        } else {
            p.value = value;
            shown = std::to_string(value);
        }
        log("material#" + std::to_string(indexOf(mat)) + ".6 " + hex(uint32_t(code)) + " " + shown + " type " +
            std::to_string(type));
        return 1;
    }
    static int32_t materialGet(void* m, int32_t code, int32_t, int32_t) {
        HMaterial& mat = materialOf(m);
        auto it = mat.properties.find(code);
        log("material#" + std::to_string(indexOf(mat)) + ".7 " + hex(uint32_t(code)));
        return it == mat.properties.end() ? 0 : int32_t(it->second.value);
    }
    static int32_t materialName(void* m, const char* name) {
        HMaterial& mat = materialOf(m);
        mat.name = name ? name : "";
        // The name the scene compares is the e3_STRING member; the host keeps it in step.
        std::wstring w;
        for (const unsigned char* c = reinterpret_cast<const unsigned char*>(mat.name.c_str()); *c; ++c) w += wchar_t(*c);
        std::free(mat.abi.name.block);
        mat.abi.name.block = nullptr;
        if (!w.empty()) {
            void* b = std::malloc(8 + 4 * w.size());
            if (b) {
                *static_cast<int32_t*>(b) = int32_t(w.size());
                std::memcpy(static_cast<char*>(b) + 4, w.c_str(), (w.size() + 1) * sizeof(wchar_t));
                mat.abi.name.block = b;
            }
        }
        log("material#" + std::to_string(indexOf(mat)) + ".18 \"" + mat.name + "\"");
        return 1;
    }
    static int indexOf(const HMaterial& m) {
        for (size_t i = 0; i < h().mMaterials.size(); ++i)
            if (h().mMaterials[i].get() == &m) return int(i);
        return -1;
    }

    // camera object
    static HCamera& cameraOf(void* c) { return *h().mCameraByAbi.at(c); }
    static int32_t camPosition(void* c, const float* p) { return camPoint(c, p, 54, cameraOf(c).position); }
    static int32_t camTarget(void* c, const float* p) { return camPoint(c, p, 56, cameraOf(c).target); }
    static int32_t camUp(void* c, const float* p) { return camPoint(c, p, 58, cameraOf(c).up); }
    static int32_t camPoint(void*, const float* p, int slot, float* dst) {
        if (p) std::memcpy(dst, p, 3 * sizeof(float));
        log("camera." + std::to_string(slot) + " " + floats(dst, 3));
        return 1;
    }
    static int32_t cam62(void* c, float v) {
        cameraOf(c).slot62 = v;
        log("camera.62 " + number(v));
        return 1;
    }
    static int32_t cam64(void* c, int32_t v) {
        cameraOf(c).slot64 = v;
        log("camera.64 " + std::to_string(v));
        return 1;
    }

    // controllers and keys
    static HController& ctlOf(void* c) { return *h().mControllerByAbi.at(c); }
    static void* addKey(HController& c, float time, int32_t channel) {
        auto obj = std::make_unique<ab::Object>();
        obj->vtbl = keyTable();
        void* raw = obj.get();
        HKey k;
        k.time = time;
        k.channel = channel;
        c.keys.push_back(k);
        c.keyObjects.push_back(std::move(obj));
        h().mKeyByAbi[raw] = {&c, c.keys.size() - 1};
        return raw;
    }
    static int32_t pivot(void* c, const float* p) {
        HController& ctl = ctlOf(c);
        if (p) std::memcpy(ctl.pivot, p, sizeof ctl.pivot);
        ctl.hasPivot = true;
        log("controller99.32 " + floats(ctl.pivot, 3));
        return 1;
    }
    static void* rotationKey(void* c, float t, int32_t z) { return xformKey(c, t, z, 36, 2); }
    static void* positionKey(void* c, float t, int32_t z) { return xformKey(c, t, z, 37, 1); }
    static void* scaleKey(void* c, float t, int32_t z) { return xformKey(c, t, z, 38, 3); }
    static void* xformKey(void* c, float t, int32_t zero, int slot, int32_t channel) {
        log("controller99." + std::to_string(slot) + " " + number(t) + " " + std::to_string(zero));
        return addKey(ctlOf(c), t, channel);
    }
    static int32_t xformFlags(void* c, int32_t channel, uint32_t flags, int32_t zero) {
        log("controller99.43 " + std::to_string(channel) + " " + hex(flags) + " " + std::to_string(zero));
        HController& ctl = ctlOf(c);
        if (!ctl.keys.empty()) ctl.keys.back().flags = flags;
        if (!ctl.keys.empty() && ctl.keys.back().channel != channel) log("controller99.43 channel mismatch");
        return 1;
    }
    static void* valueKey(void* c, float t, int32_t zero) {
        log("controller" + std::to_string(ctlOf(c).code) + ".32 " + number(t) + " " + std::to_string(zero));
        return addKey(ctlOf(c), t, 0);
    }
    static int32_t valueFlags(void* c, uint32_t flags, int32_t zero) {
        log("controller" + std::to_string(ctlOf(c).code) + ".36 " + hex(flags) + " " + std::to_string(zero));
        HController& ctl = ctlOf(c);
        if (!ctl.keys.empty()) ctl.keys.back().flags = flags;
        return 1;
    }
    static int32_t keyVector(void* k, const float* v) {
        auto [ctl, index] = h().mKeyByAbi.at(k);
        HKey& key = ctl->keys[index];
        int n = key.channel == 2 ? 4 : 3;
        key.value.assign(v, v + n);
        log("key.1 " + floats(v, n));
        return 1;
    }
    static int32_t keyValue(void* k, float v) {
        auto [ctl, index] = h().mKeyByAbi.at(k);
        ctl->keys[index].value = {v};
        log("key.5 " + number(v));
        return 1;
    }

    // tables
    static ab::Slot* interfaceTable() {
        static SlotTable<ab::iface::kSlotCount> t = [] {
            SlotTable<ab::iface::kSlotCount> s;
            s.set(ab::iface::kLanguageTable, &Guard<kInterface, ab::iface::kLanguageTable, &languageTable>::call);
            s.set(ab::iface::kLanguageString, &Guard<kInterface, ab::iface::kLanguageString, &languageString>::call);
            s.set(ab::iface::kProgress, &Guard<kInterface, ab::iface::kProgress, &progress>::call);
            s.set(ab::iface::kRegister, &Guard<kInterface, ab::iface::kRegister, &registerImporter>::call);
            return s;
        }();
        return t.data();
    }
    static ab::Slot* sceneTable() {
        static SlotTable<ab::scene::kSlotCount> t = [] {
            SlotTable<ab::scene::kSlotCount> s;
            s.set(ab::scene::kSetProperty, &Guard<kScene, ab::scene::kSetProperty, &sceneProperty>::call);
            s.set(ab::scene::kCreateNode, &Guard<kScene, ab::scene::kCreateNode, &createNode>::call);
            s.set(ab::scene::kCreateMaterial, &Guard<kScene, ab::scene::kCreateMaterial, &createMaterial>::call);
            s.set(ab::scene::kTimeMode, &Guard<kScene, ab::scene::kTimeMode, &timeMode>::call);
            s.set(ab::scene::kFrameRate, &Guard<kScene, ab::scene::kFrameRate, &frameRate>::call);
            s.set(ab::scene::kStartTime, &Guard<kScene, ab::scene::kStartTime, &startTime>::call);
            s.set(ab::scene::kEndTime, &Guard<kScene, ab::scene::kEndTime, &endTime>::call);
            s.set(ab::scene::kFinish, &Guard<kScene, ab::scene::kFinish, &finish>::call);
            return s;
        }();
        return t.data();
    }
    static ab::Slot* nodeTableTable() {
        static SlotTable<ab::nodetable::kSlotCount> t = [] {
            SlotTable<ab::nodetable::kSlotCount> s;
            s.set(ab::nodetable::kFind, &Guard<kNodeTable, ab::nodetable::kFind, &findNode>::call);
            return s;
        }();
        return t.data();
    }
    static ab::Slot* materialListTable() {
        static SlotTable<ab::matlist::kSlotCount> t = [] {
            SlotTable<ab::matlist::kSlotCount> s;
            s.set(ab::matlist::kAt, &Guard<kMaterialList, ab::matlist::kAt, &materialAt>::call);
            return s;
        }();
        return t.data();
    }
    static ab::Slot* nodeTable() {
        static SlotTable<ab::node::kSlotCount> t = [] {
            namespace n = ab::node;
            SlotTable<n::kSlotCount> s;
            s.set(n::kKind, &Guard<kNode, n::kKind, &kind>::call);
            s.set(n::kSetName, &Guard<kNode, n::kSetName, &setName>::call);
            s.set(n::kMakeController, &Guard<kNode, n::kMakeController, &makeController>::call);
            s.set(n::kController, &Guard<kNode, n::kController, &controller>::call);
            s.set(n::kSetMatrix, &Guard<kNode, n::kSetMatrix, &setMatrix>::call);
            s.set(n::kMatrixSet, &Guard<kNode, n::kMatrixSet, &matrixSet>::call);
            s.set(n::kSetParent, &Guard<kNode, n::kSetParent, &setParent>::call);
            s.set(n::kSetData, &Guard<kNode, n::kSetData, &setData>::call);
            s.set(n::kSetTarget, &Guard<kNode, n::kSetTarget, &setTarget>::call);
            s.set(n::kTarget, &Guard<kNode, n::kTarget, &target>::call);
            return s;
        }();
        return t.data();
    }
    static ab::Slot* meshTable() {
        static SlotTable<ab::mesh::kSlotCount> t = [] {
            namespace m = ab::mesh;
            SlotTable<m::kSlotCount> s;
            s.set(m::kSetIndexCount, &Guard<kMesh, m::kSetIndexCount, &setIndexCount>::call);
            s.set(m::kChannel, &Guard<kMesh, m::kChannel, &channel>::call);
            s.set(m::kMakeVertices, &Guard<kMesh, m::kMakeVertices, &makeVertices>::call);
            s.set(m::kMakeTexCoords, &Guard<kMesh, m::kMakeTexCoords, &makeTexCoords>::call);
            s.set(m::kMakeNormals, &Guard<kMesh, m::kMakeNormals, &makeNormals>::call);
            s.set(m::kMakeFaces, &Guard<kMesh, m::kMakeFaces, &makeFaces>::call);
            s.set(m::kPrepare71, &Guard<kMesh, m::kPrepare71, &prepare71>::call);
            s.set(m::kPrepare72, &Guard<kMesh, m::kPrepare72, &prepare72>::call);
            s.set(m::kMakeFaceMaterials, &Guard<kMesh, m::kMakeFaceMaterials, &makeFaceMaterials>::call);
            s.set(m::kPrepare79, &Guard<kMesh, m::kPrepare79, &prepare79>::call);
            s.set(m::kMakeSmoothing, &Guard<kMesh, m::kMakeSmoothing, &makeSmoothing>::call);
            s.set(m::kComputeNormals, &Guard<kMesh, m::kComputeNormals, &computeNormals>::call);
            return s;
        }();
        return t.data();
    }
    static ab::Slot* materialTable() {
        static SlotTable<ab::material::kSlotCount> t = [] {
            SlotTable<ab::material::kSlotCount> s;
            s.set(ab::material::kSetProperty, &Guard<kMaterial, ab::material::kSetProperty, &materialSet>::call);
            s.set(ab::material::kGetProperty, &Guard<kMaterial, ab::material::kGetProperty, &materialGet>::call);
            s.set(ab::material::kSetName, &Guard<kMaterial, ab::material::kSetName, &materialName>::call);
            return s;
        }();
        return t.data();
    }
    static ab::Slot* cameraTable() {
        static SlotTable<ab::camera::kSlotCount> t = [] {
            namespace c = ab::camera;
            SlotTable<c::kSlotCount> s;
            s.set(c::kPosition, &Guard<kCamera, c::kPosition, &camPosition>::call);
            s.set(c::kTarget, &Guard<kCamera, c::kTarget, &camTarget>::call);
            s.set(c::kUp, &Guard<kCamera, c::kUp, &camUp>::call);
            s.set(c::kSlot62, &Guard<kCamera, c::kSlot62, &cam62>::call);
            s.set(c::kSlot64, &Guard<kCamera, c::kSlot64, &cam64>::call);
            return s;
        }();
        return t.data();
    }
    static ab::Slot* lightTable() {
        static SlotTable<8> t;
        return t.data();
    }
    static ab::Slot* xformTable() {
        static SlotTable<ab::xform::kSlotCount> t = [] {
            namespace x = ab::xform;
            SlotTable<x::kSlotCount> s;
            s.set(x::kPivot, &Guard<kTransform, x::kPivot, &pivot>::call);
            s.set(x::kRotationKey, &Guard<kTransform, x::kRotationKey, &rotationKey>::call);
            s.set(x::kPositionKey, &Guard<kTransform, x::kPositionKey, &positionKey>::call);
            s.set(x::kScaleKey, &Guard<kTransform, x::kScaleKey, &scaleKey>::call);
            s.set(x::kKeyFlags, &Guard<kTransform, x::kKeyFlags, &xformFlags>::call);
            return s;
        }();
        return t.data();
    }
    static ab::Slot* valueTable() {
        static SlotTable<ab::valuectl::kSlotCount> t = [] {
            SlotTable<ab::valuectl::kSlotCount> s;
            s.set(ab::valuectl::kAddKey, &Guard<kValue, ab::valuectl::kAddKey, &valueKey>::call);
            s.set(ab::valuectl::kKeyFlags, &Guard<kValue, ab::valuectl::kKeyFlags, &valueFlags>::call);
            return s;
        }();
        return t.data();
    }
    static ab::Slot* keyTable() {
        static SlotTable<ab::key::kSlotCount> t = [] {
            SlotTable<ab::key::kSlotCount> s;
            s.set(ab::key::kSetVector, &Guard<kKey, ab::key::kSetVector, &keyVector>::call);
            s.set(ab::key::kSetValue, &Guard<kKey, ab::key::kSetValue, &keyValue>::call);
            return s;
        }();
        return t.data();
    }

    static void trap(void* object, int slot) {
        Host& host = h();
        host.mTraps++;
        std::string what = "object";
        if (object == &host.mInterface) what = "interface";
        else if (object == &host.mScene) what = "scene";
        else if (host.mNodeByAbi.count(object)) what = nodeDesc(object);
        else if (host.mMeshByAbi.count(object)) what = "mesh";
        else if (host.mMaterialByAbi.count(object)) what = "material";
        else if (host.mCameraByAbi.count(object)) what = "camera";
        else if (host.mControllerByAbi.count(object)) what = "controller";
        else if (host.mKeyByAbi.count(object)) what = "key";
        log("trap " + what + "." + std::to_string(slot));
    }
};

Host::Host(bool defaultMaterial) {
    gHost = this;
    setTrapHandler(&Slots::trap);
    mInterface.vtbl = Slots::interfaceTable();
    mScene.vtbl = Slots::sceneTable();
    mScene.nodeTable.vtbl = Slots::nodeTableTable();
    mScene.nodeTable.owner = this;
    mScene.materials.vtbl = Slots::materialListTable();
    mScene.materials.owner = this;
    mLanguage = {{1, L"3D Studio (Meshport)"}, {3, L"Imports 3D Studio models"},
                 {4, L"Importing 3D Studio model"}, {5, L"3D Studio model imported"}};
    if (defaultMaterial) {
        void* m = Slots::createMaterial(&mScene, 0);
        Slots::materialName(m, "default");
        mJournal.clear();
    }
}

Host::~Host() {
    // Names the plug-in wrote are blocks of the shared system heap.
    for (auto& n : mNodes) std::free(n->abi.name.block);
    for (auto& m : mMaterials) std::free(m->abi.name.block);
    if (gHost == this) {
        gHost = nullptr;
        setTrapHandler(nullptr);
    }
}

bool Host::fail(const std::string& name, int slot, int nth, int32_t code) {
    int kind = kindNamed(name);
    if (kind < 0 || slot < 0 || nth < 0) return false;
    mFailRules[{kind, slot}] = FailRule{nth, code};
    return true;
}

bool Host::failRule(const std::string& rule) {
    size_t dot = rule.find('.'), at = rule.find('@');
    if (dot == std::string::npos || at == std::string::npos || at < dot) return false;
    size_t eq = rule.find('=', at);
    std::string name = rule.substr(0, dot), slot = rule.substr(dot + 1, at - dot - 1);
    std::string nth = rule.substr(at + 1, eq == std::string::npos ? std::string::npos : eq - at - 1);
    auto whole = [](const std::string& t, long& v) {
        if (t.empty()) return false;
        char* end = nullptr;
        v = std::strtol(t.c_str(), &end, 10);
        return *end == 0;
    };
    long s = 0, n = 0, code = -1;
    if (!whole(slot, s) || s > 1000) return false;
    if (nth == "*")
        n = 0;
    else if (!whole(nth, n) || n < 1)
        return false;
    if (eq != std::string::npos && !whole(rule.substr(eq + 1), code)) return false;
    return fail(name, int(s), int(n), int32_t(code));
}

bool Host::faulted(int kind, int slot, int32_t& code) {
    int n = ++mCallCounts[{kind, slot}];
    auto it = mFailRules.find({kind, slot});
    if (it == mFailRules.end() || (it->second.nth != 0 && it->second.nth != n)) return false;
    code = it->second.code;
    return true;
}

void Host::badHandle(const std::string& where) {
    mTraps++;
    mJournal.add("bad handle " + where);
}

bool Host::known(int kind, const void* o) const {
    switch (kind) {
    case kInterface: return o == &mInterface;
    case kScene: return o == &mScene;
    case kNodeTable: return o == &mScene.nodeTable;
    case kMaterialList: return o == &mScene.materials;
    case kNode: return mNodeByAbi.count(o) != 0;
    case kMesh: return mMeshByAbi.count(o) != 0;
    case kMaterial: return mMaterialByAbi.count(o) != 0;
    case kCamera: return mCameraByAbi.count(o) != 0;
    case kTransform:
    case kValue: {
        auto it = mControllerByAbi.find(o);
        return it != mControllerByAbi.end() && (it->second->code == 99) == (kind == kTransform);
    }
    case kKey: return mKeyByAbi.count(o) != 0;
    default: return false;
    }
}

HNode* Host::makeNode(const char* cls) {
    auto n = std::make_unique<HNode>();
    n->abi.vtbl = Slots::nodeTable();
    n->id = mNextNodeId++;
    n->className = cls ? cls : "";
    if (n->className == "e3_mesh") {
        auto m = std::make_unique<HMesh>();
        m->abi.vtbl = Slots::meshTable();
        m->abi.flags = 8;  // a new mesh is closed
        n->kind = 1;
        n->abi.data = &m->abi;
        mMeshByAbi[&m->abi] = m.get();
        mMeshes.push_back(std::move(m));
    } else if (n->className == "e3_camera") {
        auto c = std::make_unique<HCamera>();
        c->abi.vtbl = Slots::cameraTable();
        n->kind = 3;
        n->abi.data = &c->abi;
        mCameraByAbi[&c->abi] = c.get();
        mCameras.push_back(std::move(c));
    } else if (n->className == "e3_light") {
        auto l = std::make_unique<HLight>();
        l->abi.vtbl = Slots::lightTable();
        n->kind = 4;
        n->abi.data = &l->abi;
        mLightByAbi[&l->abi] = l.get();
        mLights.push_back(std::move(l));
    }
    HNode* raw = n.get();
    mNodeByAbi[&raw->abi] = raw;
    mNodes.push_back(std::move(n));
    return raw;
}

HController* Host::makeController(HNode& n, int32_t code) {
    auto c = std::make_unique<HController>();
    c->abi.vtbl = code == 99 ? Slots::xformTable() : Slots::valueTable();
    c->code = code;
    HController* raw = c.get();
    mControllerByAbi[&raw->abi] = raw;
    mControllers.push_back(std::move(c));
    n.controllers.push_back(raw);
    return raw;
}

HNode* Host::node(const void* abi) const {
    auto it = mNodeByAbi.find(abi);
    return it == mNodeByAbi.end() ? nullptr : it->second;
}

HMesh* Host::mesh(const HNode& n) const {
    auto it = mMeshByAbi.find(n.abi.data);
    return it == mMeshByAbi.end() ? nullptr : it->second;
}

HCamera* Host::camera(const HNode& n) const {
    auto it = mCameraByAbi.find(n.abi.data);
    return it == mCameraByAbi.end() ? nullptr : it->second;
}

HLight* Host::light(const HNode& n) const {
    auto it = mLightByAbi.find(n.abi.data);
    return it == mLightByAbi.end() ? nullptr : it->second;
}

HMaterial* Host::material(const void* abi) const {
    auto it = mMaterialByAbi.find(abi);
    return it == mMaterialByAbi.end() ? nullptr : it->second;
}

std::string Host::dump() const {
    std::ostringstream o;
    o << "scene \"" << utf8(mSceneName) << "\"\n";
    for (auto& [code, v] : mSceneFloats) o << "  property " << code << " " << floats(v.data(), int(v.size())) << "\n";
    o << "  frame rate " << number(mFrameRate) << ", start " << number(mStart) << ", end " << number(mEnd) << "\n";
    for (auto& n : mNodes) {
        o << "node#" << n->id << " " << (n->className.empty() ? "plain" : n->className) << " kind " << n->kind << " \""
          << n->name() << "\"";
        if (n->parent) o << " parent node#" << n->parent->id;
        if (n->target) o << " target node#" << n->target->id;
        o << "\n";
        if (n->hasMatrix) {
            o << "  matrix";
            for (int r = 0; r < 4; ++r) o << " [" << number(n->matrix[r][0]) << " " << number(n->matrix[r][1]) << " "
                                         << number(n->matrix[r][2]) << "]";
            o << "\n";
        }
        if (HMesh* m = mesh(*n)) {
            o << "  mesh vertices " << m->vertices.size() / 3 << " faces " << m->faces.size() << " texcoords "
              << m->texCoords.size() / 2 << " normals " << m->normals.size() / 3 << (m->normalsComputed ? " (computed)" : "")
              << " flags " << m->abi.flags << "\n";
            std::map<const void*, int> perMaterial;
            for (void* fm : m->faceMaterials) perMaterial[fm]++;
            for (auto& [mat, count] : perMaterial) {
                HMaterial* hm = material(mat);
                o << "  faces with \"" << (hm ? hm->name : std::string("?")) << "\": " << count << "\n";
            }
        } else if (HCamera* c = camera(*n)) {
            o << "  camera position " << floats(c->position, 3) << " target " << floats(c->target, 3) << " up "
              << floats(c->up, 3) << "\n";
        } else if (HLight* l = light(*n)) {
            o << "  light type " << l->abi.type << " colour " << floats(l->abi.colour, 3) << " scalar "
              << number(l->abi.scalar);
            if (l->abi.type == 1)
                o << " direction " << floats(l->abi.direction, 3) << " cones " << number(l->abi.angle128) << " "
                  << number(l->abi.angle132);
            o << "\n";
        }
        for (HController* c : n->controllers) {
            o << "  controller " << c->code;
            if (c->hasPivot) o << " pivot " << floats(c->pivot, 3);
            o << " keys " << c->keys.size() << "\n";
            for (const HKey& k : c->keys)
                o << "    key t " << number(k.time) << " channel " << k.channel << " flags " << k.flags << " "
                  << floats(k.value.data(), int(k.value.size())) << "\n";
        }
    }
    for (size_t i = 0; i < mMaterials.size(); ++i) {
        const HMaterial& m = *mMaterials[i];
        o << "material#" << i << " \"" << m.name << "\"\n";
        for (auto& [code, p] : m.properties) {
            o << "  " << hex(uint32_t(code)) << " ";
            if (p.type == 12)
                o << "\"" << p.text << "\"";
            else if (!p.floats.empty())
                o << floats(p.floats.data(), int(p.floats.size()));
            else
                o << p.value;
            o << "\n";
        }
    }
    return o.str();
}

}  // namespace hostkit::e3d
