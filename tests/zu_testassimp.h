// Real meshes for tests: models of Debian's assimp-testmodels read through
// Assimp (libassimp-dev), which only the test program links. A model comes
// back as plain positions and polygons, every mesh of the file in one set,
// with no vertex joined: welding is the engine's work.
#pragma once

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <string>
#include <vector>

namespace zu_testassimp {

// Where the package puts its models.
inline const char *modelfolder() { return "/usr/share/assimp/models/"; }

struct tmesh {
    std::vector<float> point;           // x, y, z per point
    std::vector<std::vector<int>> face; // point indices, 3 or more each
    bool loaded = false;
};

// Reads the model at the path relative to the model folder; points and
// lines of the file are left out. An unreadable file gives loaded false.
inline tmesh read(const std::string &relative)
{
    tmesh m;
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(std::string(modelfolder()) + relative, 0);
    if (scene == nullptr) return m;
    for (unsigned i = 0; i < scene->mNumMeshes; i++) {
        const aiMesh *am = scene->mMeshes[i];
        int base = (int)(m.point.size() / 3);
        for (unsigned v = 0; v < am->mNumVertices; v++) {
            m.point.push_back(am->mVertices[v].x);
            m.point.push_back(am->mVertices[v].y);
            m.point.push_back(am->mVertices[v].z);
        }
        for (unsigned f = 0; f < am->mNumFaces; f++) {
            const aiFace &af = am->mFaces[f];
            if (af.mNumIndices < 3) continue;
            std::vector<int> face;
            for (unsigned k = 0; k < af.mNumIndices; k++)
                face.push_back(base + (int)af.mIndices[k]);
            m.face.push_back(face);
        }
    }
    m.loaded = true;
    return m;
}

} // namespace zu_testassimp
