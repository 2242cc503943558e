#pragma once
// A model in the layout the importer reads, with the storage behind its pointers. Built from a
// .3ds file through lib3ds (see MAPPING.md), or by tests record by record.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/hosts/include/e3d/abi.h"

namespace hostkit::e3d {

class Model {
public:
    Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    U3DModel* model() { return &mModel; }

    // Records are appended at the end of their list.
    U3DMesh& addMesh(const std::string& name, const std::vector<double>& vertices,
                     const std::vector<std::vector<int32_t>>& faces, const std::vector<int32_t>& materials);
    U3DMaterial& addMaterial(const std::string& name);
    U3DCamera& addCamera(const std::string& name);
    U3DLight& addLight(const std::string& name);
    U3DKeyFrame& addKeyFrame(const std::string& name, int32_t type, int32_t nodeId, int32_t parentId);
    U3DTrack* addTrack(const std::vector<U3DKey>& keys);
    int32_t* ints(std::vector<int32_t> values);
    double* doubles(std::vector<double> values);

    // Reads a .3ds file; an empty result means success, otherwise the reason it failed.
    std::string load3ds(const std::string& path);
    // Reads a model written in the layout's field names (the form toJson writes); an empty result
    // means success. Missing fields keep their defaults; counts are the lengths of the arrays.
    std::string loadJson(const std::string& path);
    std::string toJson() const;

private:
    template <class T>
    T& append(T*& head, std::deque<T>& store);

    U3DModel mModel{};
    std::deque<U3DMesh> mMeshes;
    std::deque<U3DMaterial> mMaterials;
    std::deque<U3DCamera> mCameras;
    std::deque<U3DLight> mLights;
    std::deque<U3DKeyFrame> mKeyFrames;
    std::deque<U3DTrack> mTracks;
    std::deque<std::vector<U3DFace>> mFaces;
    std::deque<std::vector<U3DKey>> mKeys;
    std::deque<std::vector<int32_t>> mInts;
    std::deque<std::vector<double>> mDoubles;
};

void copyName(char (&dst)[80], const std::string& name);

}  // namespace hostkit::e3d
