// meshport-host: stands in for the host's 3D import. Loads the Meshport module, registers it and
// imports a 3D Studio file read with lib3ds, then prints the scene and the journal.
#include <cstdint>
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
                 "       meshport-host [import] MODEL.3ds|MODEL.json [--plugin SO] [--lang FILE] [--scene F] [--calls F]\n"
                 "                     [--model-out F] [--fail NAME.SLOT@N=CODE]\n"
                 "       meshport-host model MODEL.3ds|MODEL.json   (the model as JSON)\n";
    return 2;
}

// The language file is UTF-8; a byte that starts no valid sequence stands for itself.
std::wstring fromUtf8(const std::string& s) {
    std::wstring out;
    for (size_t i = 0; i < s.size();) {
        auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
        unsigned char c = byte(i);
        size_t extra = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
        uint32_t v = c & (0x7Fu >> extra);
        bool ok = extra > 0 && i + extra < s.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            ok = (byte(i + k) & 0xC0) == 0x80;
            v = v << 6 | (byte(i + k) & 0x3Fu);
        }
        out += wchar_t(ok ? v : c);
        i += ok ? extra + 1 : 1;
    }
    return out;
}

bool loadLanguage(Host& host, const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        int number = std::atoi(line.substr(0, eq).c_str());
        host.setLanguageString(number, fromUtf8(line.substr(eq + 1)));
    }
    return true;
}

// A .json file holds a model in the layout's field names; anything else is read as .3ds.
std::string readModel(Model& model, const std::string& file) {
    bool json = file.size() > 5 && file.compare(file.size() - 5, 5, ".json") == 0;
    return json ? model.loadJson(file) : model.load3ds(file);
}

}  // namespace

int main(int argc, char** argv) {
    std::string command, file, plugin = defaultPlugin(), lang, sceneOut, callsOut, modelOut;
    std::vector<std::string> failures;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--plugin" && i + 1 < argc) {
            plugin = argv[++i];
        } else if (a == "--lang" && i + 1 < argc) {
            lang = argv[++i];
        } else if (a == "--scene" && i + 1 < argc) {
            sceneOut = argv[++i];
        } else if (a == "--model-out" && i + 1 < argc) {
            modelOut = argv[++i];
        } else if (a == "--calls" && i + 1 < argc) {
            callsOut = argv[++i];
        } else if (a == "--fail" && i + 1 < argc) {
            // NAME.SLOT@N=CODE: the N-th call (@*: every call) answers CODE, or null for an object.
            failures.push_back(argv[++i]);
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
        std::string err = readModel(model, file);
        if (!err.empty()) {
            std::cerr << "meshport-host: " << err << "\n";
            return 1;
        }
        std::cout << model.toJson();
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
    for (const std::string& rule : failures)
        if (!session.host().failRule(rule)) {
            std::cerr << "meshport-host: bad fault rule " << rule << "\n";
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
    std::string err = readModel(model, file);
    if (!err.empty()) {
        std::cerr << "meshport-host: " << err << "\n";
        return 1;
    }
    intptr_t result = 0;
    try {
        session.registerPlugin();
        result = session.import(model.model());
    } catch (const std::exception& e) {
        std::cerr << "meshport-host: exception out of the plug-in: " << e.what() << "\n";
        return 4;
    }
    std::cout << "import " << result << (result == 1 ? "" : " (failed)") << "\n";
    if (sceneOut.empty())
        std::cout << session.host().dump();
    else
        std::ofstream(sceneOut) << session.host().dump();
    if (callsOut.empty())
        std::cout << session.host().journal().text();
    else
        std::ofstream(callsOut) << session.host().journal().text();
    if (!modelOut.empty()) std::ofstream(modelOut) << model.toJson();  // what the import left in the model
    // 0: the host ran, whatever the plug-in answered; 4: a host invariant broke.
    return session.host().trapCount() ? 4 : 0;
}
