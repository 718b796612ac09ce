#pragma once
#include <cstdint>
#include <string>

#include "core/CPPtr.h"
#include "scene/ModelDescription.h"

class CPFileReader;
class CPGameObject;

// Builds trees of game objects from .rdf model descriptions in Data\Meshes
// and the mesh files they name. Keeps no cache: geometry is shared only
// through the renderer's named static buffers.
class CPModelLoader {
public:
    CPModelLoader();
    virtual ~CPModelLoader();
    CPModelLoader(const CPModelLoader&) = delete;
    CPModelLoader& operator=(const CPModelLoader&) = delete;

    // Never fails: a description that cannot be read is replaced by
    // "wrong.rdf" (once); out is empty when no mesh could be read.
    void LoadModel(CPPtr<CPGameObject>& out, const std::string& fileName, std::int32_t materialTypeBase);

    // One node and its subtree; false (out empty) when the file does not
    // hold a whole, consistent node. place names the node's position in
    // the file's tree, so that every node bakes under its own name.
    bool ReadMeshNode(CPFileReader& reader, SectionTable& sections, std::int32_t materialTypeBase,
                      CPPtr<CPGameObject>& out, const std::string& place, int depth = 0);
    bool ReadP3DNode(CPFileReader& reader, SectionTable& sections, std::int32_t materialTypeBase,
                     CPPtr<CPGameObject>& out, const std::string& place, int depth = 0);

    // Written into the diffuse colour of every vertex read.
    std::uint32_t vertexColour = 0xFFFFFFFF;
    // The lower-cased mesh reference of the plain mesh being loaded.
    std::string meshName;

    // Deeper trees are refused: no model needs them, and a garbled file
    // must not exhaust the stack.
    static constexpr int kMaxDepth = 64;

private:
    // A mesh file's root: one node, or a group of its nodes; false when the
    // file is refused.
    bool ReadMeshFile(CPFileReader& reader, bool physics, ModelDescription& description,
                      const std::string& fileName, std::int32_t materialTypeBase, CPPtr<CPGameObject>& root);
    void AddEntries(ModelDescription& description, const CPPtr<CPGameObject>& root, std::int32_t materialTypeBase);
};

extern CPModelLoader* g_modelLoader;
