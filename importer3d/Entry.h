#pragma once
// The module's entry, its registration with the host's 3D import and its exported data.
#include <cstdint>

#include "importer3d/E3Interfaces.h"

struct e3_SCENE : e3abi::Object {};

extern "C" {
extern e3_interface* api;
extern uintptr_t hInstance;
extern uintptr_t e3_language;

int32_t E3DLLFunc(uint32_t selector, void* pointer, uintptr_t value);
intptr_t LumbrixU3DSImport(uint32_t message, e3_STREAM* stream, e3_SCENE* scene, e3_interface* host);
}

// Language strings of the importer, fetched through the registered interface.
const wchar_t* e3LanguageString(int32_t number);
