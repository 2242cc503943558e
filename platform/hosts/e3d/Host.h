#pragma once
// The 3D import host: the interface, scene, node, mesh, material, camera, light, controller and
// key objects the importer calls, each journalling its calls. One session at a time.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/hosts/common/Journal.h"
#include "platform/hosts/include/e3d/abi.h"

namespace hostkit::e3d {

struct HKey {
    float time = 0;
    uint32_t flags = 0;
    int32_t channel = 0;  // transform keys: 1 position, 2 rotation, 3 scale
    std::vector<float> value;
};

struct HController {
    e3abi::Object abi;
    int32_t code = 0;
    float pivot[3] = {0, 0, 0};
    bool hasPivot = false;
    std::vector<std::unique_ptr<e3abi::Object>> keyObjects;
    std::vector<HKey> keys;
};

struct HFace {
    std::vector<int32_t> vertices, normals, texCoords;
};

struct HMesh {
    e3abi::MeshData abi{};
    std::vector<float> vertices, texCoords, normals;
    std::vector<uint32_t> smoothing, faceFlags;
    std::vector<void*> faceMaterials;
    std::vector<int32_t*> faceIndexPointers;
    std::vector<HFace> faces;
    bool normalsComputed = false;
};

struct HCamera {
    e3abi::Object abi;
    float position[3] = {0, 0, 0}, target[3] = {0, 0, 0}, up[3] = {0, 0, 0};
    float slot62 = 0;
    int32_t slot64 = 0;
};

struct HLight {
    e3abi::LightData abi{};
};

struct HMaterial {
    e3abi::Material abi{};
    std::string name;  // as set through slot 18
    struct Property {
        int32_t type = 0;
        std::vector<float> floats;  // pointer-to-float properties
        std::string text;  // type 12
        int64_t value = 0;  // plain values
    };
    std::map<int32_t, Property> properties;
};

struct HNode {
    e3abi::Node abi{};
    int id = 0;
    std::string className;  // empty for a plain node
    int32_t kind = 0;  // plain 0, mesh 1, camera 3, light 4
    std::string slotName;  // set through slot 18
    HNode* parent = nullptr;
    HNode* target = nullptr;
    bool hasMatrix = false;
    double matrix[4][4] = {};
    int matrixSetCalls = 0;
    std::vector<HController*> controllers;
    std::string name() const;  // the e3_STRING member, else the slot-18 name
};

class Host {
public:
    // The scene starts with one material named "default", which faces without a material of
    // their own take (T-G4); a host without it makes such imports fail.
    explicit Host(bool defaultMaterial = true);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    void* interfaceObject() { return &mInterface; }
    void* sceneObject() { return &mScene; }
    Journal& journal() { return mJournal; }
    void setLanguageString(int number, std::wstring text) { mLanguage[number] = std::move(text); }
    // A rule makes the N-th call (0: every call) of slot SLOT of the objects named NAME answer
    // CODE, or null where the slot answers an object. Names: interface, scene, nodes (the node
    // table), materials (the material list), node, mesh, material, camera, controller99 (the
    // transform controller), controller (value controllers), key.
    bool fail(const std::string& name, int slot, int nth, int32_t code = -1);
    void failSceneSlot(int slot, int nth) { fail("scene", slot, nth); }
    // Parses "NAME.SLOT@N=CODE" ("@*" every call; "=CODE" may be left out).
    bool failRule(const std::string& rule);

    // What registration handed over (copied: the record lives only for the call).
    bool registered() const { return mRegistered; }
    const std::vector<uint8_t>& registrationBytes() const { return mRegistration; }
    const std::wstring& registeredExtension() const { return mRegExtension; }
    const std::wstring& registeredName() const { return mRegName; }
    void* registeredImport() const { return mRegImport; }
    uintptr_t registeredModule() const { return mRegModule; }

    const std::vector<std::unique_ptr<HNode>>& nodes() const { return mNodes; }
    const std::vector<std::unique_ptr<HMaterial>>& materials() const { return mMaterials; }
    const std::map<int32_t, std::vector<float>>& sceneProperties() const { return mSceneFloats; }
    const std::wstring& sceneName() const { return mSceneName; }
    const std::vector<std::wstring>& progress() const { return mProgress; }
    int trapCount() const { return mTraps; }
    bool finished() const { return mFinished; }
    float frameRate() const { return mFrameRate; }
    float startTime() const { return mStart; }
    float endTime() const { return mEnd; }

    HNode* node(const void* abi) const;
    HMesh* mesh(const HNode& n) const;
    HCamera* camera(const HNode& n) const;
    HLight* light(const HNode& n) const;
    HMaterial* material(const void* abi) const;

    // The scene as a readable tree.
    std::string dump() const;

    // The rule for this call of the slot, if one applies; counts the call.
    bool faulted(int kind, int slot, int32_t& code);
    // Whether the object is a live one of its kind; a foreign or stale one breaks the session.
    bool known(int kind, const void* object) const;
    // A call on, or with, an object the host never made: journalled and counted with the traps.
    void badHandle(const std::string& where);

private:
    friend struct Slots;
    HNode* makeNode(const char* className);
    HController* makeController(HNode& n, int32_t code);

    e3abi::Object mInterface;
    e3abi::Scene mScene{};
    Journal mJournal;
    std::map<int, std::wstring> mLanguage;
    struct FailRule {
        int nth;
        int32_t code;
    };
    std::map<std::pair<int, int>, FailRule> mFailRules;
    std::map<std::pair<int, int>, int> mCallCounts;
    bool mRegistered = false;
    std::vector<uint8_t> mRegistration;
    std::wstring mRegExtension, mRegName, mSceneName;
    void* mRegImport = nullptr;
    uintptr_t mRegModule = 0;
    std::vector<std::unique_ptr<HNode>> mNodes;
    std::vector<std::unique_ptr<HMesh>> mMeshes;
    std::vector<std::unique_ptr<HCamera>> mCameras;
    std::vector<std::unique_ptr<HLight>> mLights;
    std::vector<std::unique_ptr<HMaterial>> mMaterials;
    std::vector<std::unique_ptr<HController>> mControllers;
    std::unordered_map<const void*, HNode*> mNodeByAbi;
    std::unordered_map<const void*, HMesh*> mMeshByAbi;
    std::unordered_map<const void*, HCamera*> mCameraByAbi;
    std::unordered_map<const void*, HLight*> mLightByAbi;
    std::unordered_map<const void*, HMaterial*> mMaterialByAbi;
    std::unordered_map<const void*, HController*> mControllerByAbi;
    std::unordered_map<const void*, std::pair<HController*, size_t>> mKeyByAbi;
    std::map<int32_t, std::vector<float>> mSceneFloats;
    std::vector<std::wstring> mProgress;
    int mTraps = 0;
    bool mFinished = false;
    float mFrameRate = 0, mStart = 0, mEnd = 0;
    int mNextNodeId = 1;
};

// The e3_STRING member of a host object as text.
std::wstring fieldText(const e3abi::e3_STRING_FIELD& field);
std::string utf8(const std::wstring& text);

}  // namespace hostkit::e3d
