#pragma once
// Converts the 3D Studio model the host read into memory into the host's scene.
#include <cstring>

#include "importer3d/Entry.h"

struct U3DModel;
struct U3DMesh;
struct U3DMaterial;
struct U3DKeyFrame;
struct U3DTrack;
namespace e3abi {
struct MeshData;
struct Material;
}
struct e3_NODE;

// The first record of a model list whose name equals the text byte for byte, or null.
template <class T>
T* list_find(T* head, const char* name) {
    for (T* r = head; r; r = r->next)
        if (std::strncmp(r->name, name, sizeof r->name) == 0) return r;
    return nullptr;
}

class U3DImporter {
public:
    U3DImporter() = default;
    // The steps, in the order of the importer's function table.
    virtual int ImportBegin(e3_STREAM* stream, e3_SCENE* scene, e3_interface* host);
    virtual int ImportEnd();
    virtual int ImportMeshes(e3_SCENE* scene);
    virtual int ImportCameras(e3_SCENE* scene);
    virtual int ImportLights(e3_SCENE* scene);
    virtual int ImportAnimationData(e3_SCENE* scene);
    virtual int ImportObjectNodeData(e3_SCENE* scene, U3DKeyFrame* key, e3_NODE* node);
    virtual int ImportAmbientNodeData(e3_SCENE* scene, U3DKeyFrame* key, e3_NODE* node);
    virtual int ImportCameraNodeData(e3_SCENE* scene, U3DKeyFrame* key, e3_NODE* node);
    virtual int ImportTargetNodeData(e3_SCENE* scene, U3DKeyFrame* key, e3_NODE* node);
    virtual int ImportLTargetNodeData(e3_SCENE* scene, U3DKeyFrame* key, e3_NODE* node);
    virtual int ImportLightNodeData(e3_SCENE* scene, U3DKeyFrame* key, e3_NODE* node);
    virtual int ImportSpotNodeData(e3_SCENE* scene, U3DKeyFrame* key, e3_NODE* node);
    virtual int ImportKeyFrameData(e3_SCENE* scene);

    int Read3DS();
    e3abi::MeshData* GeneratePolyData(U3DMesh* mesh, e3_SCENE* scene);
    e3abi::Material* GetMaterial(const char* name);

private:
    e3abi::Material* makeMaterial(U3DMaterial* record);
    e3_NODE* findNode(const char* name);
    void* transformController(U3DKeyFrame* key, e3_NODE* node);
    void positionKeys(void* controller, U3DTrack* track);
    void valueTrack(e3_NODE* node, int32_t code, U3DTrack* track, int kind);
    float keyTime(int32_t frame) const;
    void progress(int32_t number);

    e3_STREAM* mStream = nullptr;
    e3_SCENE* mScene = nullptr;
    e3_interface* mHost = nullptr;
    U3DModel* mModel = nullptr;
};
