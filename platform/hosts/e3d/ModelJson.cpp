// The model as JSON in the field names of the shared layout, for what a .3ds file cannot hold
// (a frame rate, a negative unit scale, bad material numbers) and for printing a model. Counts
// are not written: they are the lengths of the arrays.
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/hosts/e3d/Model.h"

namespace hostkit::e3d {

using nlohmann::json;

namespace {

// The key-frame record's tracks by their JSON names.
const std::pair<const char*, U3DTrack* U3DKeyFrame::*> kTracks[] = {
    {"position", &U3DKeyFrame::position}, {"rotation", &U3DKeyFrame::rotation}, {"scale", &U3DKeyFrame::scale},
    {"colour", &U3DKeyFrame::colour},     {"fov", &U3DKeyFrame::fov},           {"hotspot", &U3DKeyFrame::hotspot},
    {"falloff", &U3DKeyFrame::falloff},   {"roll", &U3DKeyFrame::roll},         {"morph", &U3DKeyFrame::morph},
    {"hide", &U3DKeyFrame::hide}};

template <size_t N>
json array(const double (&v)[N]) {
    return json(std::vector<double>(v, v + N));
}

json jsonDoubles(const double* v, int32_t count, int per) {
    return v && count > 0 ? json(std::vector<double>(v, v + size_t(count) * size_t(per))) : json::array();
}

json jsonInts(const int32_t* v, int32_t count) {
    return v && count > 0 ? json(std::vector<int32_t>(v, v + count)) : json::array();
}

json track(const U3DTrack* t) {
    if (!t) return nullptr;
    json keys = json::array();
    for (uint32_t i = 0; t->keys && i < t->keyCount; ++i) {
        const U3DKey& k = t->keys[i];
        keys.push_back({{"frame", k.frame}, {"flags", k.flags}, {"angle", k.angle}, {"value", k.value}, {"vector", array(k.vector)}});
    }
    return keys;
}

template <size_t N>
void read(const json& j, const char* key, double (&out)[N]) {
    if (!j.contains(key)) return;
    const json& v = j.at(key);
    if (!v.is_array() || v.size() != N) throw std::runtime_error(std::string(key) + " needs " + std::to_string(N) + " numbers");
    for (size_t i = 0; i < N; ++i) out[i] = v[i].get<double>();
}

template <class T>
void read(const json& j, const char* key, T& out) {
    if (j.contains(key)) out = j.at(key).get<T>();
}

std::string text(const json& j, const char* key) { return j.contains(key) ? j.at(key).get<std::string>() : std::string(); }

}  // namespace

std::string Model::toJson() const {
    const U3DModel& m = mModel;
    json out;
    out["colour"] = array(m.colour);
    out["unitScale"] = m.unitScale;
    out["animA"] = m.animA;
    out["animB"] = m.animB;
    out["fps"] = m.fps;
    json& materials = out["materials"] = json::array();
    for (const U3DMaterial* r = m.materials; r; r = r->next) {
        json maps = json::array();
        for (const U3DMap& map : r->maps)
            maps.push_back({{"file", std::string(map.file, strnlen(map.file, sizeof map.file))},
                            {"amount", map.amount},
                            {"p", array(map.p)},
                            {"flags", map.flags},
                            {"shared", map.shared}});
        materials.push_back({{"name", std::string(r->name, strnlen(r->name, sizeof r->name))},
                             {"colour1", array(r->colour1)},
                             {"colour2", array(r->colour2)},
                             {"colour3", array(r->colour3)},
                             {"scalarA", r->scalarA},
                             {"scalarB", r->scalarB},
                             {"scalarC", r->scalarC},
                             {"scalarD", r->scalarD},
                             {"maps", maps},
                             {"settingE", r->settingE},
                             {"settingFOn", r->settingFOn},
                             {"settingF", r->settingF}});
    }
    json& meshes = out["meshes"] = json::array();
    for (const U3DMesh* r = m.meshes; r; r = r->next) {
        json faces = json::array();
        for (int32_t f = 0; r->faces && f < r->faceCount; ++f) {
            const U3DFace& face = r->faces[f];
            json jf = {{"vertexIndices", jsonInts(face.vertexIndices, face.indexCount)},
                       {"smoothing", face.smoothing},
                       {"material", face.material}};
            if (face.normalIndices) jf["normalIndices"] = jsonInts(face.normalIndices, face.indexCount);
            if (face.texCoordIndices) jf["texCoordIndices"] = jsonInts(face.texCoordIndices, face.indexCount);
            faces.push_back(jf);
        }
        json matrix = json::array();
        for (const auto& row : r->matrix) matrix.push_back(array(row));
        meshes.push_back({{"name", std::string(r->name, strnlen(r->name, sizeof r->name))},
                          {"vertices", jsonDoubles(r->vertices, r->vertexCount, 3)},
                          {"texCoords", jsonDoubles(r->texCoords, r->texCoordCount, 2)},
                          {"normals", jsonDoubles(r->normals, r->normalCount, 3)},
                          {"faces", faces},
                          {"flagA", r->flagA},
                          {"flagB", r->flagB},
                          {"matrix", matrix},
                          {"hasMatrix", r->hasMatrix},
                          {"hasSmoothing", r->hasSmoothing}});
    }
    json& cameras = out["cameras"] = json::array();
    for (const U3DCamera* r = m.cameras; r; r = r->next)
        cameras.push_back({{"name", std::string(r->name, strnlen(r->name, sizeof r->name))},
                           {"position", array(r->position)},
                           {"target", array(r->target)},
                           {"roll", r->roll},
                           {"lens", r->lens}});
    json& lights = out["lights"] = json::array();
    for (const U3DLight* r = m.lights; r; r = r->next)
        lights.push_back({{"name", std::string(r->name, strnlen(r->name, sizeof r->name))},
                          {"kind", r->kind},
                          {"position", array(r->position)},
                          {"target", array(r->target)},
                          {"colour", array(r->colour)},
                          {"coneA", r->coneA},
                          {"coneB", r->coneB},
                          {"rangesOn", r->rangesOn},
                          {"rangeA", r->rangeA},
                          {"rangeB", r->rangeB},
                          {"scalar", r->scalar}});
    json& keyFrames = out["keyFrames"] = json::array();
    for (const U3DKeyFrame* r = m.keyFrames; r; r = r->next) {
        json k = {{"name", std::string(r->name, strnlen(r->name, sizeof r->name))},
                  {"instance", std::string(r->instance, strnlen(r->instance, sizeof r->instance))},
                  {"nodeId", r->nodeId},
                  {"parentId", r->parentId},
                  {"pivot", array(r->pivot)},
                  {"type", r->type}};
        for (auto& [name, member] : kTracks)
            if (r->*member) k[name] = track(r->*member);
        keyFrames.push_back(k);
    }
    return out.dump(2) + "\n";
}

std::string Model::loadJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) return "cannot read " + path;
    try {
        json j = json::parse(in);
        if (!j.is_object()) return "bad JSON model " + path + ": not an object";
        read(j, "colour", mModel.colour);
        read(j, "unitScale", mModel.unitScale);
        read(j, "animA", mModel.animA);
        read(j, "animB", mModel.animB);
        read(j, "fps", mModel.fps);
        for (const json& r : j.value("materials", json::array())) {
            U3DMaterial& m = addMaterial(text(r, "name"));
            read(r, "colour1", m.colour1);
            read(r, "colour2", m.colour2);
            read(r, "colour3", m.colour3);
            read(r, "scalarA", m.scalarA);
            read(r, "scalarB", m.scalarB);
            read(r, "scalarC", m.scalarC);
            read(r, "scalarD", m.scalarD);
            read(r, "settingE", m.settingE);
            read(r, "settingFOn", m.settingFOn);
            read(r, "settingF", m.settingF);
            const json maps = r.value("maps", json::array());
            if (maps.size() > 7) throw std::runtime_error("a material has at most 7 maps");
            for (size_t b = 0; b < maps.size(); ++b) {
                U3DMap& map = m.maps[b];
                std::string file = text(maps[b], "file");
                std::strncpy(map.file, file.c_str(), sizeof map.file - 1);
                read(maps[b], "amount", map.amount);
                read(maps[b], "p", map.p);
                read(maps[b], "flags", map.flags);
                read(maps[b], "shared", map.shared);
            }
        }
        for (const json& r : j.value("meshes", json::array())) {
            std::vector<std::vector<int32_t>> faces;
            std::vector<int32_t> materials;
            const json jfaces = r.value("faces", json::array());
            for (const json& f : jfaces) {
                faces.push_back(f.value("vertexIndices", std::vector<int32_t>{}));
                materials.push_back(f.value("material", -1));
            }
            U3DMesh& m = addMesh(text(r, "name"), r.value("vertices", std::vector<double>{}), faces, materials);
            for (size_t f = 0; f < jfaces.size(); ++f) {
                U3DFace& face = m.faces[f];
                read(jfaces[f], "smoothing", face.smoothing);
                if (jfaces[f].contains("normalIndices")) face.normalIndices = ints(jfaces[f]["normalIndices"].get<std::vector<int32_t>>());
                if (jfaces[f].contains("texCoordIndices"))
                    face.texCoordIndices = ints(jfaces[f]["texCoordIndices"].get<std::vector<int32_t>>());
            }
            std::vector<double> uv = r.value("texCoords", std::vector<double>{}), normals = r.value("normals", std::vector<double>{});
            m.texCoordCount = int32_t(uv.size() / 2);
            m.texCoords = doubles(uv);
            m.normalCount = int32_t(normals.size() / 3);
            m.normals = doubles(normals);
            read(r, "flagA", m.flagA);
            read(r, "flagB", m.flagB);
            read(r, "hasMatrix", m.hasMatrix);
            read(r, "hasSmoothing", m.hasSmoothing);
            if (r.contains("matrix")) {
                const json& rows = r.at("matrix");
                if (!rows.is_array() || rows.size() != 4) throw std::runtime_error("matrix needs 4 rows");
                for (size_t row = 0; row < 4; ++row) {
                    if (!rows[row].is_array() || rows[row].size() != 3) throw std::runtime_error("matrix rows need 3 numbers");
                    for (size_t c = 0; c < 3; ++c) m.matrix[row][c] = rows[row][c].get<double>();
                }
            }
        }
        for (const json& r : j.value("cameras", json::array())) {
            U3DCamera& c = addCamera(text(r, "name"));
            read(r, "position", c.position);
            read(r, "target", c.target);
            read(r, "roll", c.roll);
            read(r, "lens", c.lens);
        }
        for (const json& r : j.value("lights", json::array())) {
            U3DLight& l = addLight(text(r, "name"));
            read(r, "kind", l.kind);
            read(r, "position", l.position);
            read(r, "target", l.target);
            read(r, "colour", l.colour);
            read(r, "coneA", l.coneA);
            read(r, "coneB", l.coneB);
            read(r, "rangesOn", l.rangesOn);
            read(r, "rangeA", l.rangeA);
            read(r, "rangeB", l.rangeB);
            read(r, "scalar", l.scalar);
        }
        for (const json& r : j.value("keyFrames", json::array())) {
            U3DKeyFrame& k = addKeyFrame(text(r, "name"), r.value("type", 1), r.value("nodeId", 0), r.value("parentId", 65535));
            copyName(k.instance, text(r, "instance"));
            read(r, "pivot", k.pivot);
            for (auto& [name, member] : kTracks) {
                if (!r.contains(name) || r.at(name).is_null()) continue;
                std::vector<U3DKey> keys;
                for (const json& jk : r.at(name)) {
                    U3DKey key{};
                    read(jk, "frame", key.frame);
                    read(jk, "flags", key.flags);
                    read(jk, "angle", key.angle);
                    read(jk, "value", key.value);
                    read(jk, "vector", key.vector);
                    keys.push_back(key);
                }
                k.*member = addTrack(keys);
            }
        }
    } catch (const std::exception& e) {
        return "bad JSON model " + path + ": " + e.what();
    }
    return "";
}

}  // namespace hostkit::e3d
