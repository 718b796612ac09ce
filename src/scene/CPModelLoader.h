#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/CPPtr.h"
#include "files/ByteBuffer.h"
#include "scene/CPPartAnimation.h"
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

    // One animated node and its subtree with its first animation, named
    // animationName; false (out empty) when the file does not hold it whole
    // or an animation is refused.
    bool ReadAnimatedNode(CPFileReader& reader, SectionTable& sections, std::int32_t materialTypeBase,
                          CPPtr<CPGameObject>& out, const std::string& animationName, float scale, float speed,
                          int depth = 0);
    // One node of a later animation file of the same hierarchy: its frames
    // become one more animation of the existing object. A node the
    // hierarchy lacks (object empty) is read through and dropped.
    bool ReadAnimationNode(CPFileReader& reader, CPPtr<CPGameObject> object, const std::string& animationName,
                           float scale, float speed, int depth = 0);
    // The parts of Data\Animations\fileName into the table; an unreadable
    // file leaves it empty.
    void LoadPartAnimations(const std::string& fileName, PartAnimationTable& table);

    // Written into the diffuse colour of every vertex read.
    std::uint32_t vertexColour = 0xFFFFFFFF;
    // The lower-cased mesh reference of the plain mesh being loaded.
    std::string meshName;

    // Deeper trees are refused: no model needs them, and a garbled file
    // must not exhaust the stack.
    static constexpr int kMaxDepth = 64;

private:
    // A mesh file's root: one node, or a group of its nodes; false when the
    // file is refused. tableReads: whether what follows the nodes reads
    // whole as the table of named matrices.
    bool ReadMeshFile(CPFileReader& reader, bool physics, ModelDescription& description,
                      const std::string& fileName, std::int32_t materialTypeBase, CPPtr<CPGameObject>& root,
                      bool& tableReads);
    // The root of an animated hierarchy: the first of its files that opens,
    // with one more animation from each later one.
    bool ReadAnimatedFiles(ModelDescription& description, const std::string& fileName,
                           std::int32_t materialTypeBase, CPPtr<CPGameObject>& root);
    void AddEntries(ModelDescription& description, const CPPtr<CPGameObject>& root, std::int32_t materialTypeBase);

    // The memory the last mesh file was read into, kept for the next one:
    // a level loads its models one after the other, and each mesh file read
    // into fresh memory would pay a page fault for every 4 KiB of it.
    // Memory beyond kKeptMeshBytes is given back.
    ByteBuffer m_meshBuffer;
    static constexpr std::size_t kKeptMeshBytes = std::size_t{64} << 20;
};

extern CPModelLoader* g_modelLoader;
// A model through g_modelLoader, or through a loader of its own when none
// runs (a level built outside the game, as in tests and tools).
CPPtr<CPGameObject> LoadModelAnyway(const std::string& fileName, std::int32_t materialTypeBase);
// The animated mesh file being read; animation names are formed from it.
extern std::string g_animationMeshName;
