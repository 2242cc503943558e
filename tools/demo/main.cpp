// A demonstration of what is built so far; it prints what it did. Unless VELMOR_SYSTEM_ROOT names a
// system root, it works in a fresh temporary one so that it never touches the machine's own folders.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "installer/foundation/karn/karn.h"
#include "scriptcore/Array.h"
#include "scriptcore/Encoder.h"
#include "scriptcore/InitTerm.h"
#include "scriptcore/String.h"
#include "scriptcore/Variant.h"
#include "platform/folders.h"

namespace {

void showFolders() {
    using platform::Domain;
    std::printf("system root: %s\nhome folder: %s\n", platform::systemRoot().c_str(),
                platform::homeFolder().c_str());
    const struct {
        const char* name;
        Domain domain;
        uint32_t type;
    } rows[] = {
        {"local application support", Domain::Local, platform::folder::ApplicationSupport},
        {"local preferences", Domain::Local, platform::folder::Preferences},
        {"local logs", Domain::Local, platform::folder::Logs},
        {"user application support", Domain::User, platform::folder::ApplicationSupport},
        {"user preferences", Domain::User, platform::folder::Preferences},
    };
    for (const auto& r : rows) {
        auto path = platform::specialFolder(r.domain, r.type, false);
        std::printf("  %-28s %s\n", r.name, path ? path->c_str() : "(none)");
    }
}

bool check(const char* what, karnStatus status) {
    std::printf("  %-44s status %d\n", what, status);
    return status == karnStatusOK;
}

void showPayloadDatabase() {
    std::printf("payload database:\n");
    karniSession* session = nullptr;
    if (!check("open session (creates the database as root)", karnOpenSession(&session))) return;
    check("add collection {demo-collection}",
          karnAddCollection(session, "{demo-collection}", "{demo-collection-payload}"));
    const char* none[] = {nullptr};
    check("add payload {demo-payload} 1.0",
          karnAddPayload(session, "{demo-collection}", "{demo-payload}", "Lumbrix", "Demo's \"payload\"",
                         "1.0", "sig-100%", none, none));
    check("mark it installed",
          karnSetInstallState(session, "{demo-collection}", "{demo-payload}", karnInstallStateInstalled));
    char const** ids = nullptr;
    if (check("list installed payloads", karnGetPayloads(session, karnInstallStateInstalled, &ids))) {
        for (char const** id = ids; id && *id; ++id) {
            karnPayloadInfo info{};
            if (karnGetPayload(session, *id, &info) == karnStatusOK)
                std::printf("    %s  %s / %s %s\n", info.payloadID, info.productFamily, info.productName,
                            info.version);
        }
    }
    check("commit and close", karnCloseSession(session));
}

// Script-core texts are UTF-16; they are shown here through the UTF-8 encoder.
std::string utf8(const QzCore::String& text) {
    const char* bytes = text.encode(QzCore::Encoder::get("UTF-8"));
    return bytes ? bytes : "";
}

void showScriptCore() {
    QzCore::InitTerm::init();
    std::printf("script core version 0x%08X\n", unsigned(QzCore::getVersion()));
    QzCore::String greeting("Gr\xC3\xBC\xC3\x9F" "e aus Lumbrix", QzCore::Encoder::get("UTF-8"));
    QzCore::String shared = greeting;
    QzCore::String upper = greeting;
    upper.toUpper();
    std::printf("  text %s, upper case %s, \"Lumbrix\" found at %d\n", utf8(greeting).c_str(),
                utf8(upper).c_str(), greeting.find("Lumbrix"));
    std::printf("  a copy shares its buffer until written: %s\n",
                shared.units() == greeting.units() ? "yes" : "no");
    QzCore::Array values;
    values[0] = QzCore::Variant(1.5);
    values[1] = QzCore::Variant(greeting);
    values[150] = QzCore::Variant(true);
    QzCore::String listed;
    values.toString(listed);
    std::printf("  array of length %u: %.40s...\n", values.length(), utf8(listed).c_str());
    QzCore::InitTerm::exit();
}

}  // namespace

int main() {
    std::string scratch;
    const char* root = std::getenv("VELMOR_SYSTEM_ROOT");
    if (root == nullptr || *root == '\0') {
        char pattern[] = "/tmp/velmor-demo-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        scratch = pattern;
        setenv("VELMOR_SYSTEM_ROOT", scratch.c_str(), 1);
    }
    showFolders();
    showPayloadDatabase();
    showScriptCore();
    if (!scratch.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
        std::printf("scratch system root removed\n");
    }
    return 0;
}
