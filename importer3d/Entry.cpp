#include "importer3d/Entry.h"

#include <cstring>
#include <cwchar>

#include "importer3d/FileTypes.h"
#include "importer3d/U3DImporter.h"

extern "C" {
__attribute__((visibility("default"))) e3_interface* api = nullptr;
__attribute__((visibility("default"))) uintptr_t hInstance = 0;
__attribute__((visibility("default"))) uintptr_t e3_language = 0;
}

namespace {
const wchar_t kExtension[] = L"p3d";
const wchar_t kVersion[] = L"8.0.0";
const char kInfo[] = "XML|3DS_INFO";

void registerImporter() {
    namespace f = e3abi::iface;
    e3_language = e3abi::call<f::LanguageTable>(api, f::kLanguageTable, hInstance);
    e3abi::e3_IMPORTINFO info;
    std::memset(&info, 0, sizeof info);
    info.size = int32_t(sizeof info);
    info.flags = 0x20C01;
    info.extension = kExtension;
    info.name = e3LanguageString(1);
    info.module = hInstance;
    info.importFunction = reinterpret_cast<void*>(&LumbrixU3DSImport);
    std::memcpy(info.fileType, IID_FT_3DSLX.bytes, 16);
    std::memcpy(info.fileType2, IID_FT_3DSLX.bytes, 16);
    e3abi::call<f::Register>(api, f::kRegister, static_cast<const e3abi::e3_IMPORTINFO*>(&info));
}
}  // namespace

const wchar_t* e3LanguageString(int32_t number) {
    if (!api) return nullptr;
    return e3abi::call<e3abi::iface::LanguageString>(api, e3abi::iface::kLanguageString, e3_language, number);
}

extern "C" __attribute__((visibility("default"))) int32_t E3DLLFunc(uint32_t selector, void* pointer, uintptr_t value) {
    switch (selector) {
    case 0x1001:
        api = static_cast<e3_interface*>(pointer);
        hInstance = value;
        if (api) registerImporter();
        return 5;
    case 0x1010: return 145;
    case 0x1020:
        if (pointer) std::wcscpy(static_cast<wchar_t*>(pointer), kVersion);
        return 1;
    case 0x1021: {
        // Without a registration there is no language table to ask: the description is empty.
        const wchar_t* text = e3LanguageString(3);
        if (pointer) std::wcscpy(static_cast<wchar_t*>(pointer), text ? text : L"");
        return 1;
    }
    default: return 0;
    }
}

extern "C" __attribute__((visibility("default"))) intptr_t LumbrixU3DSImport(uint32_t message, e3_STREAM* stream,
                                                                             e3_SCENE* scene, e3_interface* host) {
    if (message == 14) return reinterpret_cast<intptr_t>(kInfo);
    if (message != 1 || !stream) return 0;
    U3DImporter importer;
    return importer.ImportBegin(stream, scene, host);
}
