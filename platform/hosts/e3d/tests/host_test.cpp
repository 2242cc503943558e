// The Meshport module as the 3D import host sees it: loaded with dlopen, called through its
// entry and its import function, answering through the host objects.
#include <gtest/gtest.h>
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>

#include "platform/hosts/e3d/MemoryStream.h"
#include "platform/hosts/e3d/Session.h"
#include "platform/testing/temp_root.h"

using namespace hostkit::e3d;

namespace {
constexpr double kPi = 3.14159265358979323846;

std::vector<std::string> corpusFiles() {
    std::vector<std::string> files;
    DIR* d = opendir(CORPUS_3DS);
    if (!d) return files;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && (n.substr(n.size() - 4) == ".3ds" || n.substr(n.size() - 4) == ".3DS"))
            files.push_back(std::string(CORPUS_3DS) + "/" + n);
    }
    closedir(d);
    std::sort(files.begin(), files.end());
    return files;
}

const HNode* nodeNamed(Host& h, const std::string& name) {
    for (auto& n : h.nodes())
        if (n->name() == name) return n.get();
    return nullptr;
}

const HController* controllerOf(const HNode& n, int32_t code) {
    for (const HController* c : n.controllers)
        if (c->code == code) return c;
    return nullptr;
}

// A small valid model: one triangle mesh using material "red".
struct Fixture {
    Model model;
    Fixture() {
        model.addMaterial("red").colour2[0] = 1;
        model.addMesh("tri", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}}, {0});
    }
};
}  // namespace

TEST(MeshportEntry, SelectorsWithoutRegistration) {
    Session s(MESHPORT_PLUGIN);
    ASSERT_TRUE(s.loaded()) << s.error();
    EXPECT_EQ(s.entry(0x1010, nullptr, 0), 145);
    wchar_t buf[16];
    std::fill(std::begin(buf), std::end(buf), L'#');
    EXPECT_EQ(s.entry(0x1020, buf, 0), 1);
    EXPECT_EQ(std::wstring(buf), L"8.0.0");
    EXPECT_EQ(buf[5], 0);
    EXPECT_EQ(buf[6], L'#');
    EXPECT_EQ(s.entry(0x1002, nullptr, 0), 0);
    EXPECT_EQ(s.entry(0xFFFFFFFF, buf, 7), 0);
    // The entry called nothing of the host's: each call journals only itself and its result.
    EXPECT_EQ(s.host().journal().lines(),
              (std::vector<std::string>{"E3DLLFunc 0x1010 null 0", ". result 145", "E3DLLFunc 0x1020 object 0", ". result 1",
                                        "E3DLLFunc 0x1002 null 0", ". result 0", "E3DLLFunc 0xFFFFFFFF object 7",
                                        ". result 0"}));
}

TEST(MeshportEntry, ExportsSixtySevenDistinctFileTypes) {
    const char* names[] = {"3DSLX", "XSI", "SVG", "STL", "RHINO", "FLT", "DXF", "BVH", "CSM", "TRC", "MAX", "LWS", "LWO",
                           "HPGL", "CPP", "CGM", "COB", "DDS", "IV", "IV_ICON", "VRML", "VRML_ICON", "MB_ICON", "MA_ICON",
                           "MB", "MA", "U3D", "RHM", "RH", "HTML", "MTZ", "MTS", "MTX", "AVI", "LXD", "FOLDER", "PIC",
                           "RGB", "FLC", "FLI", "CEL", "IFF", "PPM", "TIFF", "PCX", "PNG", "JP2", "TGA", "GIF", "JPG",
                           "RLE", "BMP", "OBJF", "OBJ", "PRJ", "X", "ASC", "OFF", "QUAKE3", "QUAKE2", "QUAKE", "MTL",
                           "MLI", "3DS", "GEO", "RAW", "NULL"};
    ASSERT_EQ(std::size(names), 67u);
    hostkit::Plugin plugin(MESHPORT_PLUGIN);
    ASSERT_TRUE(plugin.loaded()) << plugin.error();
    std::set<std::string> seen;
    for (const char* n : names) {
        const void* id = plugin.symbol(("IID_FT_" + std::string(n)).c_str());
        ASSERT_NE(id, nullptr) << n;
        EXPECT_TRUE(seen.insert(std::string(static_cast<const char*>(id), 16)).second) << n;
    }
    const uint8_t generic[16] = {0x11, 0xE0, 0x42, 0xA6, 0x27, 0xBE, 0xDF, 0x46, 0xA8, 0x1A, 0x8B, 0x73, 0xA1, 0x6A, 0x3E, 0x52};
    EXPECT_EQ(std::memcmp(plugin.symbol("IID_FT_3DS"), generic, 16), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(plugin.symbol("IID_FT_NULL")), 16), std::string(16, '\0'));
}

TEST(MeshportEntry, RegistrationRecord) {
    Session s(MESHPORT_PLUGIN);
    ASSERT_TRUE(s.loaded()) << s.error();
    EXPECT_EQ(s.registerPlugin(77), 5);
    Host& h = s.host();
    ASSERT_TRUE(h.registered());
    EXPECT_EQ(h.journal().lines(), (std::vector<std::string>{"E3DLLFunc 0x1001 interface 77",
                                                             ". interface.2 module 77",
                                                             ". interface.3 table 19533 string 1",
                                                             ". interface.10 register", ". result 5"}));
    const auto& bytes = h.registrationBytes();
    e3abi::e3_IMPORTINFO info;
    ASSERT_EQ(bytes.size(), sizeof info);
    std::memcpy(&info, bytes.data(), sizeof info);
    int32_t size = info.size;
    uint32_t flags = info.flags;
    EXPECT_EQ(size, int32_t(sizeof info));
    EXPECT_EQ(flags, 0x20C01u);
    EXPECT_EQ(h.registeredExtension(), L"p3d");
    EXPECT_EQ(h.registeredName(), L"3D Studio (Meshport)");
    uintptr_t module = info.module;  // packed: read the fields through copies
    void* importFunction = info.importFunction;
    EXPECT_EQ(module, 77u);
    const uint8_t id[16] = {0x60, 0x2B, 0xAE, 0xBF, 0x2B, 0x4E, 0xDB, 0x11, 0x83, 0x73, 0xB6, 0x22, 0xA1, 0xEF, 0x54, 0x92};
    EXPECT_EQ(std::memcmp(info.fileType, id, 16), 0);
    EXPECT_EQ(std::memcmp(info.fileType2, id, 16), 0);
    for (uint8_t b : info.zero1) EXPECT_EQ(b, 0);
    for (uint8_t b : info.zero2) EXPECT_EQ(b, 0);
    for (uint8_t b : info.zero3) EXPECT_EQ(b, 0);
    EXPECT_EQ(importFunction, h.registeredImport());
    EXPECT_NE(importFunction, nullptr);

    h.setLanguageString(3, L"Reads .3ds");
    wchar_t buf[64];
    EXPECT_EQ(s.entry(0x1021, buf, 0), 1);
    EXPECT_EQ(std::wstring(buf), L"Reads .3ds");

    intptr_t info14 = s.importMessage(14, nullptr, nullptr, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(info14), "XML|3DS_INFO");
    EXPECT_EQ(s.importMessage(2, nullptr, nullptr, nullptr), 0);
    h.journal().clear();
    EXPECT_EQ(s.importMessage(1, nullptr, h.sceneObject(), h.interfaceObject()), 0);
    EXPECT_EQ(h.journal().lines(), (std::vector<std::string>{"import 1 null scene interface", ". result 0"}));
    EXPECT_TRUE(h.nodes().empty());
}

TEST(MeshportImport, EveryCorpusFileMatchesLib3ds) {
    auto files = corpusFiles();
    ASSERT_GE(files.size(), 8u);
    for (const auto& path : files) {
        SCOPED_TRACE(path);
        Model model;
        ASSERT_EQ(model.load3ds(path), "");
        Session s(MESHPORT_PLUGIN);
        s.registerPlugin();
        ASSERT_EQ(s.import(model.model()), 1);
        Host& h = s.host();
        EXPECT_EQ(h.trapCount(), 0) << h.journal().text();
        EXPECT_TRUE(h.finished());
        ASSERT_EQ(h.progress().size(), 2u);

        // The independent reading: lib3ds's own structures.
        Lib3dsFile* f = lib3ds_file_load(path.c_str());
        ASSERT_NE(f, nullptr);
        int meshNodes = 0, cameraNodes = 0, lightNodes = 0;
        for (auto& n : h.nodes()) {
            meshNodes += n->className == "e3_mesh";
            cameraNodes += n->className == "e3_camera";
            lightNodes += n->className == "e3_light";
        }
        int meshesWithFaces = 0, cameras = 0, lights = 0;
        for (Lib3dsMesh* m = f->meshes; m; m = m->next) {
            if (m->faces == 0) {
                continue;
            }
            ++meshesWithFaces;
            const HNode* n = nodeNamed(h, m->name);
            ASSERT_NE(n, nullptr) << m->name;
            HMesh* hm = h.mesh(*n);
            ASSERT_NE(hm, nullptr);
            EXPECT_EQ(hm->vertices.size() / 3, m->points) << m->name;
            EXPECT_EQ(hm->faces.size(), m->faces) << m->name;
            for (size_t i = 0; i < hm->faces.size(); ++i) {
                ASSERT_EQ(hm->faces[i].vertices.size(), 3u);
                for (int k = 0; k < 3; ++k) EXPECT_EQ(hm->faces[i].vertices[size_t(k)], m->faceL[i].points[k]);
                ASSERT_NE(hm->faceMaterials[i], nullptr);
                std::string expected = m->faceL[i].material[0] ? m->faceL[i].material : "default";
                EXPECT_EQ(h.material(hm->faceMaterials[i])->name, expected);
            }
        }
        for (Lib3dsCamera* c = f->cameras; c; c = c->next) {
            ++cameras;
            const HNode* n = nodeNamed(h, c->name);
            ASSERT_NE(n, nullptr);
            HCamera* hc = h.camera(*n);
            ASSERT_NE(hc, nullptr);
            EXPECT_FLOAT_EQ(hc->position[0], c->position[0]);
            EXPECT_FLOAT_EQ(hc->target[2], c->target[2]);
        }
        for (Lib3dsLight* l = f->lights; l; l = l->next) {
            ++lights;
            ASSERT_NE(nodeNamed(h, l->name), nullptr);
        }
        EXPECT_EQ(meshNodes, meshesWithFaces);
        EXPECT_EQ(cameraNodes, cameras);
        EXPECT_EQ(lightNodes, lights);

        // Keys: every camera's roll and field-of-view keys, every object's position keys.
        for (Lib3dsNode* n = f->nodes; n; n = n->next) {
            const HNode* hn = nodeNamed(h, n->name);
            if (!hn) continue;
            auto count = [](auto* key) {
                size_t c = 0;
                for (; key; key = key->next) ++c;
                return c;
            };
            if (n->type == LIB3DS_CAMERA_NODE) {
                size_t roll = count(n->data.camera.roll_track.keyL), fov = count(n->data.camera.fov_track.keyL);
                const HController* r = controllerOf(*hn, 500);
                const HController* v = controllerOf(*hn, 501);
                EXPECT_EQ(r ? r->keys.size() : 0, roll);
                EXPECT_EQ(v ? v->keys.size() : 0, fov);
                if (r)
                    for (size_t i = 0; i < r->keys.size(); ++i) {
                        Lib3dsLin1Key* k = n->data.camera.roll_track.keyL;
                        for (size_t j = 0; j < i; ++j) k = k->next;
                        EXPECT_FLOAT_EQ(r->keys[i].time, float(double(float(k->tcb.frame)) / 30.0));
                        EXPECT_FLOAT_EQ(r->keys[i].value[0], float(double(k->value) * kPi / 180.0));
                    }
            }
            if (n->type == LIB3DS_OBJECT_NODE && hn->className == "e3_mesh") {
                const HController* x = controllerOf(*hn, 99);
                size_t per[4] = {0, 0, 0, 0};
                if (x)
                    for (const HKey& k : x->keys) per[k.channel & 3]++;
                EXPECT_EQ(per[1], count(n->data.object.pos_track.keyL)) << n->name;
                EXPECT_EQ(per[2], count(n->data.object.rot_track.keyL)) << n->name;
                EXPECT_EQ(per[3], count(n->data.object.scl_track.keyL)) << n->name;
            }
            if (n->type == LIB3DS_LIGHT_NODE) {
                const HController* c = controllerOf(*hn, 400);
                EXPECT_EQ(c ? c->keys.size() : 0, count(n->data.light.col_track.keyL));
            }
        }
        lib3ds_file_free(f);
    }
}

TEST(MeshportImport, TruncatedAndCorruptFilesFailCleanly) {
    velmor::testing::TempDir dir;
    for (const auto& path : corpusFiles()) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t cut : {size_t(0), size_t(3), size_t(6), size_t(16), bytes.size() / 3, bytes.size() / 2, bytes.size() - 7}) {
            SCOPED_TRACE(path + " cut at " + std::to_string(cut));
            std::string copy = dir.file("cut.3ds");
            std::ofstream(copy, std::ios::binary).write(bytes.data(), std::streamsize(cut));
            Model model;
            std::string err = model.load3ds(copy);
            if (!err.empty()) {
                EXPECT_NE(err.find("3D Studio file"), std::string::npos) << err;
                continue;
            }
            Session s(MESHPORT_PLUGIN);
            s.registerPlugin();
            intptr_t r = s.import(model.model());
            EXPECT_TRUE(r == 0 || r == 1);
            EXPECT_EQ(s.host().trapCount(), 0);
        }
    }
    // A chunk whose length runs past its parent.
    for (const auto& path : corpusFiles()) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 12u);
        bytes[8] = bytes[9] = bytes[10] = char(0x7F);
        std::string copy = dir.file("corrupt.3ds");
        std::ofstream(copy, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        Model model;
        EXPECT_NE(model.load3ds(copy).find("corrupt 3D Studio file"), std::string::npos) << path;
    }
    Model none;
    EXPECT_NE(none.load3ds(dir.file("missing.3ds")), "");
}

// Runs meshport-host with the arguments; returns its exit status and all it printed.
std::pair<int, std::string> runHostOutput(std::vector<std::string> args) {
    velmor::testing::TempDir dir;
    std::string out = dir.file("out.txt");
    std::vector<char*> argv{const_cast<char*>(MESHPORT_HOST)};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int null = open("/dev/null", O_WRONLY);
        dup2(fd, 1);
        dup2(null, 2);
        execv(MESHPORT_HOST, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(out);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, all};
}

// The exit status and the first line of output.
std::pair<int, std::string> runHost(std::vector<std::string> args) {
    auto [status, all] = runHostOutput(std::move(args));
    return {status, all.substr(0, all.find('\n'))};
}

TEST(MeshportImport, CommandLine) {
    auto files = corpusFiles();
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) EXPECT_EQ(runHost({f, "--plugin", MESHPORT_PLUGIN}), std::make_pair(0, std::string("import 1"))) << f;
    EXPECT_EQ(runHost({files.front(), "--plugin", MESHPORT_PLUGIN, "--fail", "scene.45@*"}),
              std::make_pair(0, std::string("import 0 (failed)")));
    EXPECT_EQ(runHost({"info", "--plugin", MESHPORT_PLUGIN}), std::make_pair(0, std::string("0x1010 145")));
    EXPECT_EQ(runHost({"model", files.front()}).first, 0);
    EXPECT_EQ(runHost({"--bogus"}).first, 2);
    EXPECT_EQ(runHost({files.front(), "--plugin", "/nonexistent/libMeshport.so"}).first, 3);
    velmor::testing::TempDir dir;
    std::string junk = dir.file("junk.3ds");
    std::ofstream(junk) << "not a model";
    EXPECT_EQ(runHost({junk, "--plugin", MESHPORT_PLUGIN}).first, 1);
}

TEST(MeshportImport, DefaultsAndScene) {
    Fixture fx;
    U3DModel* m = fx.model.model();
    m->fps = 0;
    m->unitScale = -2;
    m->colour[1] = 0.5;
    Session s(MESHPORT_PLUGIN);
    s.registerPlugin();
    ASSERT_EQ(s.import(m), 1);
    EXPECT_EQ(m->fps, 30.0);
    EXPECT_EQ(m->unitScale, 1.0);
    Host& h = s.host();
    EXPECT_EQ(h.sceneProperties().at(1025), std::vector<float>{0.0254f});
    EXPECT_EQ(h.sceneProperties().at(1004), (std::vector<float>{0, 0.5f, 0}));
    EXPECT_EQ(h.sceneName(), L"3D Studio (Meshport)");
    EXPECT_EQ(h.frameRate(), 30.0f);
    EXPECT_TRUE(h.journal().contains(". scene.183 interface 1203"));
    EXPECT_EQ(h.progress(), (std::vector<std::wstring>{L"Importing 3D Studio model", L"3D Studio model imported"}));
}

TEST(MeshportImport, MeshesAndMaterials) {
    Model model;
    U3DMaterial& red = model.addMaterial("red");
    red.colour1[0] = 0.25, red.colour2[1] = 0.5, red.colour3[2] = 0.75;
    red.scalarA = 0.1, red.scalarB = 0.2, red.scalarC = 0.3, red.scalarD = 0.4;
    red.settingE = 1;
    std::strcpy(red.maps[2].file, "alpha.png");
    red.maps[2].amount = 0.1;
    red.maps[2].flags = 0x10;
    U3DMaterial& keep = model.addMaterial("keep");
    std::strcpy(keep.maps[2].file, "a.png");
    keep.maps[2].amount = 0.2;
    keep.maps[4].shared = 1;
    keep.settingFOn = 1;
    keep.settingF = 2.5;
    model.addMesh("empty", {1, 2, 3}, {}, {});
    U3DMesh& a = model.addMesh("a", {0, 0, 0, 3, 0, 4, 0, 1, 0}, {{0, 1, 2}, {2, 1, 0}}, {0, 0});
    a.flagA = 1;
    a.flagB = 0;
    model.addMesh("b", {0, 0, 1, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}, {0, 2, 1}}, {0, 1});
    Session s(MESHPORT_PLUGIN);
    s.registerPlugin();
    ASSERT_EQ(s.import(model.model()), 1);
    Host& h = s.host();
    EXPECT_EQ(nodeNamed(h, "empty"), nullptr);
    ASSERT_EQ(h.materials().size(), 3u);  // default, red, keep
    const HMaterial& r = *h.materials()[1];
    EXPECT_EQ(r.name, "red");
    EXPECT_EQ(r.properties.at(200).floats, (std::vector<float>{0.25f, 0, 0}));
    EXPECT_EQ(r.properties.at(202).floats, (std::vector<float>{0, 0, 0.75f}));
    EXPECT_EQ(r.properties.at(220).floats, std::vector<float>{0.2f});
    EXPECT_EQ(r.properties.at(210).floats, std::vector<float>{float(1 - 0.3)});
    EXPECT_EQ(r.properties.at(221).floats, std::vector<float>{0.1f});
    EXPECT_EQ(r.properties.at(223).value, 1);
    EXPECT_EQ(r.properties.count(232), 0u);
    EXPECT_EQ(r.properties.at(0x4107).floats, std::vector<float>{1.0f});
    EXPECT_EQ(r.properties.at(0x4108).text, "alpha.png");
    EXPECT_EQ(r.properties.at(0x4101).value, 0x10);
    EXPECT_EQ(r.properties.count(0x4001), 0u);
    const HMaterial& k = *h.materials()[2];
    EXPECT_EQ(k.properties.at(0x4107).floats, std::vector<float>{0.2f});
    for (int32_t code = 0x4001; code <= 0x5901; code += 0x100) EXPECT_EQ(k.properties.at(code).value & 4, 4) << code;
    EXPECT_EQ(k.properties.at(232).value, 1);
    EXPECT_EQ(k.properties.at(233).floats, std::vector<float>{2.5f});
    // The shared-flag properties come before the name.
    auto& lines = h.journal().lines();
    auto nameAt = std::find(lines.begin(), lines.end(), ". material#2.18 \"keep\"");
    auto flagAt = std::find(lines.begin(), lines.end(), ". material#2.6 0x5901 4 type 1");
    ASSERT_NE(nameAt, lines.end());
    ASSERT_NE(flagAt, lines.end());
    EXPECT_LT(flagAt - lines.begin(), nameAt - lines.begin());

    HMesh* ma = h.mesh(*nodeNamed(h, "a"));
    ASSERT_NE(ma, nullptr);
    EXPECT_EQ(ma->abi.flags, 1u);  // bit 1 set, bit 8 cleared
    EXPECT_EQ(ma->faceMaterials[0], ma->faceMaterials[1]);
    HMesh* mb = h.mesh(*nodeNamed(h, "b"));
    EXPECT_EQ(mb->faceMaterials[0], ma->faceMaterials[0]);  // reused across meshes
    EXPECT_EQ(mb->abi.flags, 8u);
    // Normals from the vertex positions, normalised; the zero vertex gives (0, 0, 1).
    EXPECT_TRUE(ma->normalsComputed);
    EXPECT_EQ(std::vector<float>(ma->normals.begin(), ma->normals.begin() + 6), (std::vector<float>{0, 0, 1, 0.6f, 0, 0.8f}));
    for (const HFace& f : ma->faces) EXPECT_EQ(f.vertices.size(), 3u);
    EXPECT_EQ(ma->faceFlags[1], 0x17u);
}

TEST(MeshportImport, MirroredMeshAndMatrix) {
    Model model;
    U3DMesh& m = model.addMesh("m", {2, 1, 0, 0, 0, 0, 0, 0, 1}, {{0, 1, 2}}, {-1});
    m.hasMatrix = 1;
    double rows[4][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 0}};
    std::memcpy(m.matrix, rows, sizeof rows);
    Session s(MESHPORT_PLUGIN);
    s.registerPlugin();
    ASSERT_EQ(s.import(model.model()), 1);
    const HNode* n = nodeNamed(s.host(), "m");
    HMesh* hm = s.host().mesh(*n);
    // Local space: (p - origin) through the mirrored axes, then reflected about x = 0.
    EXPECT_EQ(std::vector<float>(hm->vertices.begin(), hm->vertices.begin() + 3), (std::vector<float>{-3, 1, 0}));
    EXPECT_TRUE(n->hasMatrix);
    EXPECT_EQ(n->matrix[0][0], -1);
    EXPECT_EQ(n->matrix[3][0], 5);
    EXPECT_EQ(n->matrixSetCalls, 1);
}

TEST(MeshportImport, FailuresLeaveWhatWasBuilt) {
    {
        Model model;  // a face without material: no "default" anywhere
        model.addMesh("m", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}}, {5});
        Session s(MESHPORT_PLUGIN, false);
        s.registerPlugin();
        EXPECT_EQ(s.import(model.model()), 0);
        EXPECT_NE(nodeNamed(s.host(), "m"), nullptr);
        EXPECT_FALSE(s.host().finished());
        EXPECT_EQ(s.host().progress().size(), 1u);
    }
    {
        Model model;  // a face whose index count does not fit the host's 16-bit field
        std::vector<int32_t> big(70000, 0);
        model.addMesh("big", {0, 0, 0}, {big}, {-1});
        Session s(MESHPORT_PLUGIN);
        s.registerPlugin();
        EXPECT_EQ(s.import(model.model()), 0);
        EXPECT_TRUE(s.host().nodes().empty());
    }
    {
        Model model;  // a vertex index outside the vertex array
        model.addMesh("bad", {0, 0, 0}, {{0, 1, 2}}, {-1});
        Session s(MESHPORT_PLUGIN);
        s.registerPlugin();
        EXPECT_EQ(s.import(model.model()), 0);
    }
    {
        Fixture fx;  // a list that loops back on itself
        U3DMesh* first = fx.model.model()->meshes;
        first->next = first;
        Session s(MESHPORT_PLUGIN);
        s.registerPlugin();
        EXPECT_EQ(s.import(fx.model.model()), 0);
        first->next = nullptr;
    }
    {
        Fixture fx;  // the scene refuses the camera's node
        fx.model.addCamera("cam");
        Session s(MESHPORT_PLUGIN);
        s.registerPlugin();
        s.host().failSceneSlot(45, 2);
        EXPECT_EQ(s.import(fx.model.model()), 0);
        EXPECT_NE(nodeNamed(s.host(), "tri"), nullptr);
    }
    {
        Session s(MESHPORT_PLUGIN);  // a null model address in the stream
        s.registerPlugin();
        EXPECT_EQ(s.import(nullptr), 0);
    }
}

TEST(MeshportImport, CamerasAndLights) {
    Fixture fx;
    U3DCamera& c = fx.model.addCamera("cam");
    c.position[0] = c.target[0] = 1;
    c.roll = kPi / 2;
    U3DCamera& c2 = fx.model.addCamera("cam2");
    c2.target[1] = 10;
    U3DLight& spot = fx.model.addLight("spot");
    spot.kind = 1;
    spot.position[2] = 2, spot.target[2] = 2;
    spot.coneA = 30, spot.coneB = 45;
    spot.rangesOn = 1, spot.rangeA = 5, spot.rangeB = 9;
    U3DLight& omni = fx.model.addLight("omni");
    omni.rangesOn = 1;
    omni.colour[0] = 1;
    omni.scalar = 2;
    Session s(MESHPORT_PLUGIN);
    s.registerPlugin();
    ASSERT_EQ(s.import(fx.model.model()), 1);
    Host& h = s.host();
    HCamera* hc = h.camera(*nodeNamed(h, "cam"));
    EXPECT_EQ(hc->up[0], 1);  // position + (0, 0, 1): the zero axis is the z axis
    EXPECT_EQ(hc->up[2], 1);
    EXPECT_EQ(hc->slot62, 0.1f);
    EXPECT_EQ(hc->slot64, 2);
    HCamera* hc2 = h.camera(*nodeNamed(h, "cam2"));
    // Roll 0 about the view axis keeps (0, 0, 1).
    EXPECT_NEAR(hc2->up[2], 1, 1e-6);
    HLight* l = h.light(*nodeNamed(h, "spot"));
    EXPECT_EQ(l->abi.type, 1);
    EXPECT_EQ(std::vector<float>(l->abi.direction, l->abi.direction + 3), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(l->abi.angle128, float(double(45.0f) * kPi / 180));
    EXPECT_EQ(l->abi.angle132, float(double(30.0f) * kPi / 180));
    EXPECT_EQ(l->abi.rangesFlag, 1);
    EXPECT_EQ(l->abi.range120, 9);
    EXPECT_EQ(l->abi.range124, 5);
    EXPECT_EQ(nodeNamed(h, "spot")->matrix[3][2], 2);
    HLight* o = h.light(*nodeNamed(h, "omni"));
    EXPECT_EQ(o->abi.type, 3);
    EXPECT_EQ(o->abi.rangesFlag, 0);
    EXPECT_EQ(o->abi.colour[0], 1);
    EXPECT_EQ(o->abi.scalar, 2);
}

TEST(MeshportImport, HierarchyAndKeys) {
    Fixture fx;
    Model& m = fx.model;
    m.addCamera("cam").target[0] = 1;
    U3DKeyFrame& camKeys = m.addKeyFrame("cam", 2, 1, 65535);
    U3DKey roll{};
    roll.frame = 45;
    roll.flags = 0x8001;
    roll.value = 90;
    U3DKey fov{};
    fov.frame = 0;
    fov.value = 45;
    camKeys.roll = m.addTrack({roll});
    camKeys.fov = m.addTrack({fov});
    U3DKeyFrame& target = m.addKeyFrame("cam", 3, 2, 65535);  // the camera's target
    U3DKey p{};
    p.frame = 30;
    p.vector[0] = 4;
    target.position = m.addTrack({p});
    U3DKeyFrame& inst = m.addKeyFrame("tri", 1, 3, 4);
    std::strcpy(inst.instance, "tri.copy");
    U3DKey r{};
    r.vector[2] = 1;
    r.angle = 0.5;
    inst.rotation = m.addTrack({r});
    inst.pivot[1] = 2;
    U3DKeyFrame& dummy = m.addKeyFrame("$$$DUMMY", 1, 4, 65535);
    std::strcpy(dummy.instance, "group");
    m.addKeyFrame("tri", 7, 5, 65535);
    m.addKeyFrame("tri", -1, 6, 65535);
    Session s(MESHPORT_PLUGIN);
    s.registerPlugin();
    ASSERT_EQ(s.import(m.model()), 1);
    Host& h = s.host();
    const HNode* cam = nodeNamed(h, "cam");
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(controllerOf(*cam, 99) != nullptr, true);  // the target record finds the camera (T-G2)
    const HController* rc = controllerOf(*cam, 500);
    ASSERT_NE(rc, nullptr);
    ASSERT_EQ(rc->keys.size(), 1u);
    EXPECT_EQ(rc->keys[0].time, 1.5f);
    EXPECT_EQ(rc->keys[0].flags, 0x8001u);
    EXPECT_EQ(rc->keys[0].value, std::vector<float>{float(kPi / 2)});
    // Add the key, then its flags, then its value, in that order.
    auto& lines = h.journal().lines();
    auto added = std::find(lines.begin(), lines.end(), ". controller500.32 1.5 0");
    ASSERT_NE(added, lines.end());
    ASSERT_GT(lines.end() - added, 2);
    EXPECT_EQ(added[1], ". controller500.36 0x8001 0");
    EXPECT_EQ(added[2], ". key.5 " + hostkit::number(float(kPi / 2)));
    const HController* fc = controllerOf(*cam, 501);
    ASSERT_NE(fc, nullptr);
    EXPECT_EQ(fc->keys[0].value, std::vector<float>{float(double(float(900.0 / 45)) * kPi / 180)});
    ASSERT_NE(cam->target, nullptr);
    EXPECT_EQ(cam->target->name(), "cam");
    // The instance node shares the mesh's data, takes the record's name and sits under the group.
    const HNode* copy = nodeNamed(h, "tri.copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->abi.data, nodeNamed(h, "tri")->abi.data);
    EXPECT_STREQ(inst.name, "tri.copy");
    ASSERT_NE(copy->parent, nullptr);
    EXPECT_EQ(copy->parent->name(), "group");
    EXPECT_STREQ(dummy.name, "group");
    const HController* xc = controllerOf(*copy, 99);
    ASSERT_NE(xc, nullptr);
    EXPECT_EQ(xc->pivot[1], 2);
    ASSERT_EQ(xc->keys.size(), 1u);
    EXPECT_EQ(xc->keys[0].channel, 2);
    EXPECT_EQ(xc->keys[0].value, (std::vector<float>{0, 0, 1, 0.5f}));
    // Types 7 and -1 are ignored: the original mesh node has no controllers.
    EXPECT_TRUE(nodeNamed(h, "tri")->controllers.empty());

    // A camera record with only a roll track gets no transform controller.
    Fixture only;
    only.model.addCamera("c");
    only.model.addKeyFrame("c", 2, 1, 65535).roll = only.model.addTrack({roll});
    Session s2(MESHPORT_PLUGIN);
    s2.registerPlugin();
    ASSERT_EQ(s2.import(only.model.model()), 1);
    const HNode* c = nodeNamed(s2.host(), "c");
    EXPECT_EQ(controllerOf(*c, 99), nullptr);
    EXPECT_NE(controllerOf(*c, 500), nullptr);
}

TEST(MeshportImport, JsonModelsTwinTheirFiles) {
    velmor::testing::TempDir dir;
    for (const auto& path : corpusFiles()) {
        SCOPED_TRACE(path);
        Model from3ds;
        ASSERT_EQ(from3ds.load3ds(path), "");
        std::string json = from3ds.toJson();
        std::string twin = dir.file("twin.json");
        std::ofstream(twin) << json;
        Model fromJson;
        ASSERT_EQ(fromJson.loadJson(twin), "");
        EXPECT_EQ(fromJson.toJson(), json);
        auto imported = [](Model& model) {  // one session at a time
            Session s(MESHPORT_PLUGIN);
            s.registerPlugin();
            EXPECT_EQ(s.import(model.model()), 1);
            return s.host().dump() + s.host().journal().text();
        };
        EXPECT_EQ(imported(from3ds), imported(fromJson));
    }
    std::string bad = dir.file("bad.json");
    std::ofstream(bad) << R"({"meshes": [{"name": "m", "matrix": [[1, 0, 0]]}]})";
    Model m;
    EXPECT_NE(m.loadJson(bad).find("matrix needs 4 rows"), std::string::npos);
    std::ofstream(bad) << "{ not json";
    EXPECT_NE(Model().loadJson(bad).find("bad JSON model"), std::string::npos);
}

TEST(MeshportImport, CommandLineJsonModelsAndModelOut) {
    velmor::testing::TempDir dir;
    std::string model = dir.file("defaults.json"), out = dir.file("after.json");
    // What a .3ds file cannot hold: no frame rate, a negative unit scale, a face material past the list.
    std::ofstream(model) << R"({"fps": 0, "unitScale": -2, "animB": 45,
        "materials": [{"name": "red"}],
        "meshes": [{"name": "tri", "vertices": [0, 0, 0, 1, 0, 0, 0, 1, 0],
                    "faces": [{"vertexIndices": [0, 1, 2], "material": 9}]}]})";
    auto [status, text] = runHostOutput({model, "--plugin", MESHPORT_PLUGIN, "--model-out", out});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text.substr(0, text.find('\n')), "import 1");
    EXPECT_NE(text.find("property 1025 (" + hostkit::number(0.0254f) + ")"), std::string::npos) << text;
    EXPECT_NE(text.find("faces with \"default\": 1"), std::string::npos) << text;
    EXPECT_NE(text.find("frame rate 30, start 0, end 1.5"), std::string::npos) << text;
    Model after;
    ASSERT_EQ(after.loadJson(out), "");
    EXPECT_EQ(after.model()->fps, 30.0);
    EXPECT_EQ(after.model()->unitScale, 1.0);

    auto [ms, json] = runHostOutput({"model", model});
    EXPECT_EQ(ms, 0);
    EXPECT_NE(json.find("\"unitScale\": -2.0"), std::string::npos) << json;
    EXPECT_EQ(runHost({dir.file("missing.json"), "--plugin", MESHPORT_PLUGIN}).first, 1);

    // Fault rules and a UTF-8 language file from the command line.
    std::string lang = dir.file("lang.txt");
    std::ofstream(lang) << "1=Mod\xC3\xA8le \xE2\x82\xAC\n4=start\n";
    auto [ls, named] = runHostOutput({model, "--plugin", MESHPORT_PLUGIN, "--lang", lang, "--fail", "node.26@*"});
    EXPECT_EQ(ls, 0);
    EXPECT_NE(named.find("scene \"Mod\xC3\xA8le \xE2\x82\xAC\""), std::string::npos) << named;
    EXPECT_NE(named.find("interface.5 0 \"start\""), std::string::npos) << named;
    std::string red = dir.file("red.json");
    std::ofstream(red) << R"({"materials": [{"name": "red"}], "meshes": [{"name": "tri",
        "vertices": [0, 0, 0, 1, 0, 0, 0, 1, 0], "faces": [{"vertexIndices": [0, 1, 2], "material": 0}]}]})";
    auto [fs, failed] = runHostOutput({red, "--plugin", MESHPORT_PLUGIN, "--fail", "scene.68@1=0"});
    EXPECT_EQ(fs, 0);
    EXPECT_EQ(failed.substr(0, failed.find('\n')), "import 0 (failed)");  // the material could not be made
    EXPECT_NE(failed.find(". scene.68 fails by rule"), std::string::npos) << failed;
    EXPECT_EQ(runHost({model, "--plugin", MESHPORT_PLUGIN, "--fail", "scene.68"}).first, 2);
    EXPECT_EQ(runHost({"info", "--plugin", MESHPORT_PLUGIN, "--fail", "bogus.1@1"}).first, 2);
}

TEST(MeshportImport, FaultRules) {
    Host h;
    struct Case { const char* rule; bool ok; } cases[] = {
        {"scene.45@*", true}, {"mesh.66@2=-5", true}, {"controller99.37@1", true}, {"key.1@3=0", true},
        {"bogus.1@1", false}, {"scene.45", false}, {"scene.x@1", false}, {"scene.45@0", false},
        {"scene.45@1=abc", false}, {"scene@1", false}, {".45@1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(h.failRule(c.rule), c.ok) << c.rule;

    // The first mesh's vertex array is refused: that mesh is skipped, the import goes on.
    Fixture fx;
    fx.model.addMesh("second", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}}, {0});
    Session s(MESHPORT_PLUGIN);
    s.registerPlugin();
    ASSERT_TRUE(s.host().failRule("mesh.66@1=-3"));
    EXPECT_EQ(s.import(fx.model.model()), 1);
    EXPECT_TRUE(s.host().journal().contains(". mesh.66 fails by rule"));
    const HNode* tri = nodeNamed(s.host(), "tri");
    ASSERT_NE(tri, nullptr);
    EXPECT_TRUE(s.host().mesh(*tri)->faceMaterials.empty());
    EXPECT_EQ(s.host().mesh(*nodeNamed(s.host(), "second"))->faces.size(), 1u);
    EXPECT_EQ(s.host().trapCount(), 0);

    // A per-face material array that is not there after slot 75 fails the import.
    Fixture fx2;
    Session s2(MESHPORT_PLUGIN);
    s2.registerPlugin();
    // The host answers success to slot 75 but makes no array: refused, not written through.
    ASSERT_TRUE(s2.host().failRule("mesh.75@*=0"));
    EXPECT_EQ(s2.import(fx2.model.model()), 0);
    EXPECT_FALSE(s2.host().finished());
}

TEST(MeshportImport, ForeignHandlesBreakTheSessionWithoutACrash) {
    Fixture fx;
    Session s(MESHPORT_PLUGIN);
    s.registerPlugin();
    ASSERT_EQ(s.import(fx.model.model()), 1);
    Host& h = s.host();
    const HNode* tri = nodeNamed(h, "tri");
    ASSERT_NE(tri, nullptr);
    e3abi::Object foreign{tri->abi.vtbl};  // a node table on an object the host never made
    EXPECT_EQ((e3abi::call<e3abi::node::Kind>(&foreign, e3abi::node::kKind)), 0);
    EXPECT_EQ(h.trapCount(), 1);
    EXPECT_TRUE(h.journal().contains("bad handle node.16"));
    void* self = const_cast<e3abi::Node*>(&tri->abi);
    EXPECT_EQ((e3abi::call<e3abi::node::SetObject>(self, e3abi::node::kSetParent, static_cast<void*>(&foreign))), 0);
    EXPECT_EQ(tri->parent, nullptr);
    EXPECT_EQ(h.trapCount(), 2);
    e3abi::Object notMesh{h.mesh(*tri)->abi.vtbl};
    EXPECT_EQ((e3abi::call<e3abi::mesh::MakeArray>(&notMesh, e3abi::mesh::kMakeVertices, 3, 1)), 0);
    EXPECT_EQ(h.trapCount(), 3);
}

TEST(MeshportImport, NodeOperationsOfEveryKind) {
    Fixture fx;
    Model& m = fx.model;
    m.model()->fps = 10;
    m.model()->animA = 2;
    m.model()->animB = 25;
    U3DCamera& cam = m.addCamera("cam");
    cam.target[0] = 1;  // looking along +x, rolled a quarter turn
    cam.roll = kPi / 2;
    m.addLight("lamp").colour[0] = 1;
    U3DLight& spot = m.addLight("spot");
    spot.kind = 1;
    spot.target[0] = 3, spot.target[1] = 4;
    U3DKey c{};
    c.frame = 5;
    c.flags = 2;
    c.vector[0] = 0.5, c.vector[1] = 0.25, c.vector[2] = 1;
    U3DKey r{};
    r.frame = 10;
    r.value = 180;
    U3DKey p{};
    p.frame = 20;
    p.vector[2] = 7;
    U3DKeyFrame& ambient = m.addKeyFrame("tri", 0, 1, 65535);
    ambient.colour = m.addTrack({c});
    U3DKeyFrame& lamp = m.addKeyFrame("lamp", 4, 2, 65535);
    lamp.colour = m.addTrack({c});
    lamp.roll = m.addTrack({r});
    m.addKeyFrame("lamp", 4, 3, 65535).hotspot = m.addTrack({r});  // only a hotspot: still a transform
    U3DKeyFrame& spotNode = m.addKeyFrame("spot", 6, 4, 65535);
    spotNode.position = m.addTrack({p});
    spotNode.pivot[0] = 9;
    m.addKeyFrame("spot", 6, 5, 65535).roll = m.addTrack({r});  // spot nodes convert positions only
    Session s(MESHPORT_PLUGIN);
    s.registerPlugin();
    ASSERT_EQ(s.import(m.model()), 1);
    Host& h = s.host();
    EXPECT_EQ(h.frameRate(), 10.0f);
    EXPECT_EQ(h.startTime(), 2.0f);
    EXPECT_EQ(h.endTime(), 2.5f);

    // Up point: (0, 0, 1) turned about the view axis x by the roll: (0, -1, 0) from the position.
    HCamera* hc = h.camera(*nodeNamed(h, "cam"));
    EXPECT_NEAR(hc->up[0], 0, 1e-6);
    EXPECT_NEAR(hc->up[1], -1, 1e-6);
    EXPECT_NEAR(hc->up[2], 0, 1e-6);
    HLight* hs = h.light(*nodeNamed(h, "spot"));
    EXPECT_EQ(std::vector<float>(hs->abi.direction, hs->abi.direction + 3), (std::vector<float>{0.6f, 0.8f, 0}));

    const HController* amb = controllerOf(*nodeNamed(h, "tri"), 200);
    ASSERT_NE(amb, nullptr);
    ASSERT_EQ(amb->keys.size(), 1u);
    EXPECT_EQ(amb->keys[0].time, 0.5f);
    EXPECT_EQ(amb->keys[0].flags, 2u);
    EXPECT_EQ(amb->keys[0].value, (std::vector<float>{0.5f, 0.25f, 1}));

    const HNode* lampNode = nodeNamed(h, "lamp");
    const HController* lx = controllerOf(*lampNode, 99);
    ASSERT_NE(lx, nullptr);  // made even without position keys
    EXPECT_TRUE(lx->keys.empty());
    EXPECT_EQ(controllerOf(*lampNode, 400)->keys[0].value, (std::vector<float>{0.5f, 0.25f, 1}));
    const HController* lr = controllerOf(*lampNode, 500);
    ASSERT_NE(lr, nullptr);
    EXPECT_EQ(lr->keys[0].time, 1.0f);
    EXPECT_EQ(lr->keys[0].value, std::vector<float>{float(double(180.0f) * kPi / 180.0)});
    int transforms = 0;
    for (const HController* x : lampNode->controllers) transforms += x->code == 99;
    EXPECT_EQ(transforms, 1);  // the second record found the existing transform controller

    const HNode* spotN = nodeNamed(h, "spot");
    const HController* sx = controllerOf(*spotN, 99);
    ASSERT_NE(sx, nullptr);
    EXPECT_EQ(sx->pivot[0], 9);
    ASSERT_EQ(sx->keys.size(), 1u);
    EXPECT_EQ(sx->keys[0].channel, 1);
    EXPECT_EQ(sx->keys[0].time, 2.0f);
    EXPECT_EQ(sx->keys[0].value, (std::vector<float>{0, 0, 7}));
    EXPECT_EQ(controllerOf(*spotN, 500), nullptr);
}

TEST(MeshportImport, NamesThatDoNotEndInTheirFieldsAreRefused) {
    {
        Fixture fx;
        std::memset(fx.model.model()->meshes->name, 'x', 80);
        Session s(MESHPORT_PLUGIN);
        s.registerPlugin();
        EXPECT_EQ(s.import(fx.model.model()), 0);
        EXPECT_TRUE(s.host().nodes().empty());
    }
    {
        Fixture fx;
        std::memset(fx.model.model()->materials->maps[3].file, 'm', 256);
        Session s(MESHPORT_PLUGIN);
        s.registerPlugin();
        EXPECT_EQ(s.import(fx.model.model()), 0);
    }
    {
        Fixture fx;
        std::memset(fx.model.addKeyFrame("tri", 1, 1, 65535).instance, 'i', 80);
        Session s(MESHPORT_PLUGIN);
        s.registerPlugin();
        EXPECT_EQ(s.import(fx.model.model()), 0);
    }
    Fixture fx;  // a name of 79 characters is whole
    std::memset(fx.model.model()->meshes->name, 'x', 79);
    Session s(MESHPORT_PLUGIN);
    s.registerPlugin();
    EXPECT_EQ(s.import(fx.model.model()), 1);
    EXPECT_NE(nodeNamed(s.host(), std::string(79, 'x')), nullptr);
}

// Lights and light keys, which no corpus file holds: written with lib3ds's own writer, then read
// back by the host and compared with what lib3ds itself reads from the same file.
TEST(MeshportImport, GeneratedLightsMatchLib3ds) {
    velmor::testing::TempDir dir;
    std::string path = dir.file("lights.3ds");
    {
        Lib3dsFile* f = lib3ds_file_new();
        Lib3dsLight* omni = lib3ds_light_new("omni");
        omni->color[0] = 1, omni->color[1] = 0.5f, omni->color[2] = 0.25f;
        omni->position[0] = 1, omni->position[1] = 2, omni->position[2] = 3;
        omni->multiplier = 2;
        lib3ds_file_insert_light(f, omni);
        Lib3dsLight* spot = lib3ds_light_new("spot");
        spot->spot_light = 1;
        spot->spot[1] = 3, spot->spot[2] = 4;
        spot->hot_spot = 30, spot->fall_off = 45;
        spot->attenuation = 1, spot->inner_range = 5, spot->outer_range = 9;
        lib3ds_file_insert_light(f, spot);
        Lib3dsNode* n = lib3ds_node_new_light();
        std::strcpy(n->name, "omni");
        n->node_id = 1;
        Lib3dsLin3Key* k = lib3ds_lin3_key_new();
        k->tcb.frame = 15;
        k->value[0] = k->value[1] = k->value[2] = 0.5f;
        lib3ds_lin3_track_insert(&n->data.light.col_track, k);
        lib3ds_file_insert_node(f, n);
        ASSERT_TRUE(lib3ds_file_save(f, path.c_str()));
        lib3ds_file_free(f);
    }
    Model model;
    ASSERT_EQ(model.load3ds(path), "");
    Lib3dsFile* f = lib3ds_file_load(path.c_str());
    ASSERT_NE(f, nullptr);
    U3DLight* r = model.model()->lights;
    int count = 0;
    for (Lib3dsLight* l = f->lights; l; l = l->next, r = r->next, ++count) {
        ASSERT_NE(r, nullptr);
        SCOPED_TRACE(l->name);
        EXPECT_STREQ(r->name, l->name);
        EXPECT_EQ(r->kind, l->spot_light ? 1 : 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r->position[i], l->position[i]);
            EXPECT_EQ(r->colour[i], l->color[i]);
            if (l->spot_light) {
                EXPECT_EQ(r->target[i], l->spot[i]);
            }
        }
        EXPECT_EQ(r->scalar, l->multiplier);
        if (l->spot_light) {
            EXPECT_EQ(r->coneA, l->hot_spot);
            EXPECT_EQ(r->coneB, l->fall_off);
            EXPECT_EQ(r->rangeA, l->inner_range);
            EXPECT_EQ(r->rangeB, l->outer_range);
        }
    }
    EXPECT_EQ(count, 2);
    EXPECT_EQ(r, nullptr);
    lib3ds_file_free(f);

    Session s(MESHPORT_PLUGIN);
    s.registerPlugin();
    ASSERT_EQ(s.import(model.model()), 1);
    Host& h = s.host();
    const U3DLight* spot = model.model()->lights->next;
    HLight* hs = h.light(*nodeNamed(h, "spot"));
    ASSERT_NE(hs, nullptr);
    EXPECT_EQ(hs->abi.type, 1);
    EXPECT_NEAR(hs->abi.direction[1], 0.6f, 1e-6);
    EXPECT_NEAR(hs->abi.direction[2], 0.8f, 1e-6);
    EXPECT_EQ(hs->abi.angle128, float(double(float(spot->coneB)) * kPi / 180.0));
    EXPECT_EQ(hs->abi.angle132, float(double(float(spot->coneA)) * kPi / 180.0));
    EXPECT_EQ(hs->abi.rangesFlag, spot->rangesOn ? 1 : 0);
    HLight* ho = h.light(*nodeNamed(h, "omni"));
    EXPECT_EQ(ho->abi.type, 3);
    EXPECT_EQ(ho->abi.scalar, 2);
    EXPECT_EQ(nodeNamed(h, "omni")->matrix[3][2], 3);
    const HController* colour = controllerOf(*nodeNamed(h, "omni"), 400);
    ASSERT_NE(colour, nullptr);
    ASSERT_EQ(colour->keys.size(), 1u);
    EXPECT_EQ(colour->keys[0].time, 0.5f);
    EXPECT_EQ(colour->keys[0].value, (std::vector<float>{0.5f, 0.5f, 0.5f}));
    EXPECT_NE(controllerOf(*nodeNamed(h, "omni"), 99), nullptr);
}

TEST(MeshportImport, FacesWithoutIndices) {
    Model model;
    U3DMesh& m = model.addMesh("flat", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {{}, {0, 1, 2}}, {-1, -1});
    m.texCoordCount = 3;
    m.texCoords = model.doubles({0, 0, 1, 0, 0, 1});
    m.faces[1].texCoordIndices = m.faces[1].vertexIndices;
    Session s(MESHPORT_PLUGIN);
    s.registerPlugin();
    ASSERT_EQ(s.import(model.model()), 1);
    HMesh* hm = s.host().mesh(*nodeNamed(s.host(), "flat"));
    ASSERT_EQ(hm->faces.size(), 2u);
    EXPECT_TRUE(hm->faces[0].vertices.empty());
    EXPECT_EQ(hm->faces[1].texCoords, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(s.host().trapCount(), 0);
}
