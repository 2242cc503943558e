// meshport-host: stands in for the host's 3D import. Loads the Meshport module, registers it and
// imports a 3D Studio file read with lib3ds, then prints the scene and the journal.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/hosts/e3d/Session.h"

using namespace hostkit::e3d;

namespace {

int usage() {
    std::cerr << "usage: meshport-host info [--plugin SO]\n"
                 "       meshport-host [import] MODEL.3ds [--plugin SO] [--lang FILE] [--scene F] [--calls F]\n"
                 "                     [--fail scene.SLOT@N]\n"
                 "       meshport-host model MODEL.3ds\n";
    return 2;
}

bool loadLanguage(Host& host, const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        int number = std::atoi(line.substr(0, eq).c_str());
        std::wstring text;
        for (unsigned char c : line.substr(eq + 1)) text += wchar_t(c);
        host.setLanguageString(number, text);
    }
    return true;
}

void printModel(U3DModel* m) {
    int meshes = 0, materials = 0, cameras = 0, lights = 0, keys = 0;
    for (U3DMesh* x = m->meshes; x; x = x->next, ++meshes)
        std::cout << "mesh \"" << x->name << "\" vertices " << x->vertexCount << " faces " << x->faceCount << "\n";
    for (U3DMaterial* x = m->materials; x; x = x->next) ++materials;
    for (U3DCamera* x = m->cameras; x; x = x->next) ++cameras;
    for (U3DLight* x = m->lights; x; x = x->next) ++lights;
    for (U3DKeyFrame* x = m->keyFrames; x; x = x->next) ++keys;
    std::cout << "meshes " << meshes << " materials " << materials << " cameras " << cameras << " lights " << lights
              << " key-frame records " << keys << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string command, file, plugin = defaultPlugin(), lang, sceneOut, callsOut;
    std::vector<std::pair<int, int>> failures;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--plugin" && i + 1 < argc) {
            plugin = argv[++i];
        } else if (a == "--lang" && i + 1 < argc) {
            lang = argv[++i];
        } else if (a == "--scene" && i + 1 < argc) {
            sceneOut = argv[++i];
        } else if (a == "--calls" && i + 1 < argc) {
            callsOut = argv[++i];
        } else if (a == "--fail" && i + 1 < argc) {
            // scene.45@2 makes the second call of scene slot 45 answer null; @* every call.
            std::string rule = argv[++i];
            int slot = 0, nth = 0;
            char star = 0;
            if (std::sscanf(rule.c_str(), "scene.%d@%d", &slot, &nth) == 2 && nth > 0) {
                failures.push_back({slot, nth});
            } else if (std::sscanf(rule.c_str(), "scene.%d@%c", &slot, &star) == 2 && star == '*') {
                failures.push_back({slot, 0});
            } else {
                return usage();
            }
        } else if (a.rfind("--", 0) == 0) {
            return usage();
        } else if (command.empty() && (a == "info" || a == "import" || a == "model")) {
            command = a;
        } else if (file.empty()) {
            file = a;
        } else {
            return usage();
        }
    }
    if (command.empty()) command = "import";
    if (command != "info" && file.empty()) return usage();

    if (command == "model") {
        Model model;
        std::string err = model.load3ds(file);
        if (!err.empty()) {
            std::cerr << "meshport-host: " << err << "\n";
            return 1;
        }
        printModel(model.model());
        return 0;
    }

    Session session(plugin);
    if (!session.loaded()) {
        std::cerr << "meshport-host: " << session.error() << "\n";
        return 3;
    }
    if (!lang.empty() && !loadLanguage(session.host(), lang)) {
        std::cerr << "meshport-host: cannot read " << lang << "\n";
        return 2;
    }
    if (command == "info") {
        wchar_t buf[1024] = {};
        std::cout << "0x1010 " << session.entry(0x1010, nullptr, 0) << "\n";
        int32_t r = session.entry(0x1020, buf, 0);
        std::cout << "0x1020 " << r << " \"" << utf8(buf) << "\"\n";
        std::cout << "0x1002 " << session.entry(0x1002, nullptr, 0) << "\n";
        std::cout << "0x1001 " << session.registerPlugin() << "\n";
        r = session.entry(0x1021, buf, 0);
        std::cout << "0x1021 " << r << " \"" << utf8(buf) << "\"\n";
        std::cout << "registered \"" << utf8(session.host().registeredExtension()) << "\" \""
                  << utf8(session.host().registeredName()) << "\"\n";
        std::cout << session.host().journal().text();
        return session.host().trapCount() ? 4 : 0;
    }

    Model model;
    std::string err = model.load3ds(file);
    if (!err.empty()) {
        std::cerr << "meshport-host: " << err << "\n";
        return 1;
    }
    for (auto [slot, nth] : failures) session.host().failSceneSlot(slot, nth);
    session.registerPlugin();
    intptr_t result = session.import(model.model());
    std::cout << "import " << result << (result == 1 ? "" : " (failed)") << "\n";
    if (sceneOut.empty())
        std::cout << session.host().dump();
    else
        std::ofstream(sceneOut) << session.host().dump();
    if (callsOut.empty())
        std::cout << session.host().journal().text();
    else
        std::ofstream(callsOut) << session.host().journal().text();
    // 0: the host ran, whatever the plug-in answered; 4: a host invariant broke.
    return session.host().trapCount() ? 4 : 0;
}
