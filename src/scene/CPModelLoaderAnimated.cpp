// The model loader's readers of animated mesh files and of part-animation
// files.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/CPLog.h"
#include "core/CPObb.h"
#include "files/CPFileReader.h"
#include "files/CPTokenizer.h"
#include "files/StringUtils.h"
#include "game/CPGameObject.h"
#include "game/CPPhysicData.h"
#include "platform/math/Matrix.h"
#include "scene/ApplySection.h"
#include "scene/CPAnimatedObject.h"
#include "scene/CPAnimation.h"
#include "scene/CPAnimationCache.h"
#include "scene/CPModelLoader.h"
#include "scene/MeshFileLayout.h"

// ReadAnimatedFiles sets this to each animated mesh file's name before reading that file, so every
// animation is named "node&file" and the same node in two files gets two names.
std::string g_animationMeshName;

namespace {

// Position and rotation, not used.
constexpr std::size_t kPlacementSize = 28;
// Name, placement, body and bounds, one frame of empty counts, no shapes,
// no children.
constexpr std::size_t kMinAnimatedNode = kNameSize + kPlacementSize + 2 * kShapeSize + 4 + 4 + 8 + 4 + 4;

// One shape record as stored: a kind, three sizes, a position, a quaternion, a radius and a mass.
// ReadShapeRecord reads them in that order. qw starts at 1, so a default record holds the identity
// rotation.
struct Shape {
    std::int32_t shape = 0;
    float sx = 0, sy = 0, sz = 0;
    float px = 0, py = 0, pz = 0;
    float qx = 0, qy = 0, qz = 0, qw = 1;
    float radius = 0;
    float mass = 0;
};

// Reads an int and then twelve floats, with no check of its own. Callers test IsOverrun after the
// records they read.
Shape ReadShapeRecord(CPFileReader& reader)
{
    Shape s;
    s.shape = reader.ReadInt();
    for (float* f : {&s.sx, &s.sy, &s.sz, &s.px, &s.py, &s.pz, &s.qx, &s.qy, &s.qz, &s.qw, &s.radius, &s.mass})
        *f = reader.ReadFloat();
    return s;
}

std::string ReadNodeName(CPFileReader& reader)
{
    // The buffer is one byte longer and zero-filled, so a name that fills all kNameSize bytes
    // still ends. strlen drops the padding after the first zero. Names are lower-cased, so the
    // section lookup and the child matching in ReadAnimationNode compare lower-case names on both
    // sides.
    char name[kNameSize + 1] = {};
    reader.Read(name, kNameSize);
    return ToLowerCopy(std::string(name, std::strlen(name)));
}

// Reads n bytes into scratch memory and reports whether the read succeeded. ReadAnimatedNode
// ignores this result and relies on its later IsOverrun test instead.
bool Skip(CPFileReader& reader, std::size_t n)
{
    std::vector<std::uint8_t> skipped(n);
    return SUCCEEDED(reader.Read(skipped.data(), n));
}

// The node's animation through the cache; without a cache (tools, tests) a
// private one. Null when its data is refused.
CPPtr<CPAnimation> LoadAnimation(const std::string& name, CPFileReader& reader, float scale)
{
    CPPtr<CPAnimation> animation;
    // With a cache, the cache's Get fills animation from the reader at its current position. The
    // frames are consumed here in either branch.
    if (g_animationCache) {
        g_animationCache->Get(animation, name, reader, scale);
        return animation;
    }
    animation = new CPAnimation(name);
    return animation->Load(reader, scale) ? animation : CPPtr<CPAnimation>();
}

// The shape records after the frames, each a physics geometry and, for a
// box, a part box; every length scaled.
bool ReadShapes(CPFileReader& reader, CPGameObject* object, CPPhysicData* physics, float k)
{
    // CountFits checks the count against kShapeSize before the loop, so a garbled count is refused
    // before any record is read.
    const std::int32_t count = reader.ReadInt();
    if (!CountFits(reader, count, kShapeSize)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const Shape s = ReadShapeRecord(reader);
        // Every record is read even when there is nowhere to put it, which keeps the reader
        // aligned. ReadAnimationNode passes nulls for this reason.
        if (!object || !physics) continue;
        PhysicGeometry geometry;
        geometry.shape = s.shape;
        // Kind 0 is a box. The file's y and z sizes swap places: sy becomes sizeZ and sz becomes
        // sizeY. The centre is raised by half of sy. For example, pz 0, sy 2 and k 0.5 give raised
        // = (0 + 1) * 0.5 = 0.5. Mass is scaled by 0.01 but not by k.
        if (s.shape == 0) {
            const float raised = (s.pz + s.sy / 2) * k;
            geometry.position[0] = s.px * k;
            geometry.position[1] = s.py * k;
            geometry.position[2] = raised;
            geometry.rotation[0] = s.qx;
            geometry.rotation[1] = s.qy;
            geometry.rotation[2] = s.qz;
            geometry.rotation[3] = s.qw;
            geometry.sizeX = s.sx * k;
            geometry.sizeZ = s.sy * k;
            geometry.sizeY = s.sz * k;
            geometry.mass = s.mass * 0.01f;
            physics->geometries.push_back(geometry);

            // The part box takes half sizes with the same y/z swap. Its rotation uses the
            // conjugate quaternion (x, y and z negated), followed by the move to the raised
            // centre.
            CPObb box({0, 0, 0, 0}, {s.sx * k / 2, s.sz * k / 2, s.sy * k / 2, 0});
            box.localMatrix = plat::MatrixRotationQuaternion({-s.qx, -s.qy, -s.qz, s.qw}) *
                              plat::MatrixTranslation(s.px * k, s.py * k, raised);
            object->GetPartBoxes().push_back(box);
        } else if (s.shape == 1) {
            geometry.position[0] = s.px * k;
            geometry.position[1] = s.py * k;
            geometry.position[2] = s.pz * k;
            geometry.rotation[0] = -s.qx;
            geometry.rotation[1] = -s.qy;
            geometry.rotation[2] = -s.qz;
            geometry.rotation[3] = s.qw;
            geometry.sizeX = 5.0f;
            geometry.sizeZ = s.sy * k;
            geometry.sizeY = 5.0f;
            geometry.diameter = s.radius * k;
            geometry.mass = s.mass * k * 0.01f;
            physics->geometries.push_back(geometry);
        }
    }
    // A record read past the end of the data shows up here as a failure.
    return !reader.IsOverrun();
}

}  // namespace

bool CPModelLoader::ReadAnimatedNode(CPFileReader& reader, SectionTable& sections, std::int32_t materialTypeBase,
                                     CPPtr<CPGameObject>& out, const std::string& animationName, float scale,
                                     float speed, int depth)
{
    // out is cleared first, so every false return leaves it empty.
    out = nullptr;
    if (depth > kMaxDepth) return false;
    const std::string name = ReadNodeName(reader);
    // The Skip result is not checked. An overrun here is caught by the IsOverrun test after the
    // two shape records.
    Skip(reader, kPlacementSize);
    const Shape body = ReadShapeRecord(reader);
    const Shape bounds = ReadShapeRecord(reader);
    if (reader.IsOverrun()) return false;
    CPPtr<CPGameObject> object = new CPGameObject(name);
    const float k = scale;

    // The physics body comes from the body record. boxSize takes sy first and sx second, and the
    // mass is scaled by 0.01.
    CPPtr<CPPhysicData> physics = new CPPhysicData(object.Get());
    physics->inertiaShape = 0;
    physics->boxSize[0] = body.sy * k;
    physics->boxSize[1] = body.sx * k;
    physics->boxSize[2] = body.sz * k;
    physics->mass = body.mass * 0.01f;
    object->SetPhysicData(physics);

    CPPtr<CPAnimatedObject> animated = new CPAnimatedObject(object.Get());
    animated->SetScale(k);
    animated->SetSpeed(speed);
    object->SetDrawable(animated, DrawableAnimated);

    // The node's frames follow its two shape records. If they are refused, the new object is
    // released and the whole subtree fails.
    CPPtr<CPAnimation> animation = LoadAnimation(name + "&" + g_animationMeshName, reader, k);
    if (!animation) return false;
    animated->AddAnimation(animationName, animation);

    // A bounds record with positive mass gives the box. Otherwise the box comes from the loaded
    // animation's bounds.
    if (bounds.mass > 0) {
        // The full sizes, not halved.
        CPObb box({0, 0, 0, 0}, {bounds.sx * k, bounds.sz * k, bounds.sy * k, 0});
        box.localMatrix = plat::MatrixRotationQuaternion({-bounds.qx, -bounds.qy, -bounds.qz, bounds.qw}) *
                          plat::MatrixTranslation(bounds.px * k, bounds.py * k, (bounds.pz + bounds.sy / 2) * k);
        object->SetObb(box);
    } else {
        object->SetObb(animation->bounds);
    }

    if (!ReadShapes(reader, object.Get(), physics.Get(), k)) return false;

    const std::int32_t childCount = reader.ReadInt();
    // The check uses the smallest possible node as the unit, so a child count that cannot fit in
    // the remaining data is refused before recursing.
    if (!CountFits(reader, childCount, kMinAnimatedNode)) return false;
    for (std::int32_t i = 0; i < childCount; ++i) {
        CPPtr<CPGameObject> child;
        // One damaged child fails its parent and every ancestor, so the caller gets nothing
        // partial.
        if (!ReadAnimatedNode(reader, sections, materialTypeBase, child, animationName, scale, speed, depth + 1))
            return false;
        object->AddChild(child);
    }
    if (reader.IsOverrun()) return false;

    // The section is applied only after all children are attached and the data read through.
    ApplySection(object, sections[object->GetName()], materialTypeBase, std::string());
    out = object;
    return true;
}

bool CPModelLoader::ReadAnimationNode(CPFileReader& reader, CPPtr<CPGameObject> object,
                                      const std::string& animationName, float scale, float speed, int depth)
{
    if (depth > kMaxDepth) return false;
    // The caller has already consumed the name. The placement and both shape records are skipped,
    // so body, bounds and shapes stay as the first file set them.
    if (!Skip(reader, kPlacementSize + 2 * kShapeSize)) return false;

    // A node the hierarchy lacks is still read through, so that the nodes
    // after it are read where they are.
    auto* animated = object && object->GetDrawableKind() == DrawableAnimated
                         ? dynamic_cast<CPAnimatedObject*>(object->GetDrawable())
                         : nullptr;
    // With no object, the name starts with an empty node name.
    const std::string name = (object ? object->GetName() : std::string()) + "&" + g_animationMeshName;
    if (animated) {
        animated->SetScale(scale);
        animated->SetSpeed(speed);
        CPPtr<CPAnimation> animation = LoadAnimation(name, reader, scale);
        if (!animation) return false;
        animated->AddAnimation(animationName, animation);
    } else {
        // Read into an animation of no name: it is filed nowhere and bakes
        // nothing.
        CPPtr<CPAnimation> discarded = new CPAnimation();
        if (!discarded->Load(reader, scale)) return false;
    }

    // Shapes are read with nulls: they are consumed but add nothing.
    if (!ReadShapes(reader, nullptr, nullptr, scale)) return false;

    const std::int32_t childCount = reader.ReadInt();
    if (!CountFits(reader, childCount, kMinAnimatedNode)) return false;
    for (std::int32_t i = 0; i < childCount; ++i) {
        // The child's name is read here because ReadAnimationNode expects its name already
        // consumed. A child is found by name, and with duplicate names the last match wins. With
        // no match, child stays empty and the node is read and dropped.
        const std::string childName = ReadNodeName(reader);
        CPPtr<CPGameObject> child;
        if (object)
            for (const CPPtr<CPGameObject>& c : object->GetChildren())
                if (c->GetName() == childName) child = c;
        if (!ReadAnimationNode(reader, child, animationName, scale, speed, depth + 1)) return false;
    }
    return !reader.IsOverrun();
}

bool CPModelLoader::ReadAnimatedFiles(ModelDescription& description, const std::string& fileName,
                                      std::int32_t materialTypeBase, CPPtr<CPGameObject>& root)
{
    root = nullptr;
    const std::string& reference = description.meshReference;
    std::vector<std::string> fields;
    // The reference is split at ';'. The first field is ignored, and each later field is
    // "animation, file". For example, "x;walk, a.p3d" yields animation "walk" from a.p3d.
    CPTokenizer items(reference, ";", false);
    for (std::string field; items.NextToken(field);) fields.push_back(field);
    // With fewer than two fields the loop does not run and the result is false.
    if (fields.size() < 2)
        GetLog()->Write(0, "The model description Data\\Meshes\\%s names no mesh on its first line\n",
                        NameForMessage(fileName).c_str());

    for (std::size_t i = 1; i < fields.size(); ++i) {
        CPTokenizer pair(fields[i], ",", false);
        std::string animationName, file;
        pair.NextToken(animationName);
        pair.NextToken(file);
        Trim(animationName);
        Trim(file);
        // Set before the file is read, so its animation names carry this file's name.
        g_animationMeshName = file;
        CPFileReader reader("Data\\Meshes\\" + file, false);
        if (file.empty()) {
            GetLog()->Write(0, "The model description Data\\Meshes\\%s names no mesh file for its animation "
                               "\"%s\"; it is left out\n",
                            NameForMessage(fileName).c_str(), NameForMessage(animationName).c_str());
            continue;
        }
        if (FAILED(reader.Load())) {
            GetLog()->Write(0, "The animated mesh file Data\\Meshes\\%s of %s could not be read; its animation "
                               "\"%s\" is left out\n",
                            NameForMessage(file).c_str(), NameForMessage(fileName).c_str(),
                            NameForMessage(animationName).c_str());
            continue;
        }
        // Two leading ints are read and not used.
        reader.ReadInt();
        reader.ReadInt();
        bool read = false;
        // The first file that reads whole becomes the root. Each later file skips its root name
        // and adds one animation per matched node.
        if (!root) {
            read = ReadAnimatedNode(reader, description.sections, materialTypeBase, root, animationName,
                                    description.scale, description.speed);
        } else {
            // Later files only add their animation to the hierarchy.
            read = Skip(reader, kNameSize) &&
                   ReadAnimationNode(reader, root, animationName, description.scale, description.speed);
        }
        // A failed first file is passed over, so the next file may become the root. A failed later
        // file may already have added some animations, and the root is kept.
        if (!read) {
            GetLog()->Write(0, "The animated mesh file Data\\Meshes\\%s is damaged (model %s)\n",
                            NameForMessage(file).c_str(), NameForMessage(fileName).c_str());
            if (!root) continue;
        }
        root->UpdateTransform();
    }
    // True when any file yielded a root.
    return static_cast<bool>(root);
}

void CPModelLoader::LoadPartAnimations(const std::string& fileName, PartAnimationTable& table)
{
    CPFileReader reader("Data\\Animations\\" + fileName, false);
    if (FAILED(reader.Load())) {
        GetLog()->Write(0, "The part animation file Data\\Animations\\%s could not be read\n",
                        NameForMessage(fileName).c_str());
        return;
    }
    // The parts before the damage still play.
    const std::size_t before = table.Size();
    // ReadPartAnimations files each part into the table as it is read, so the difference from
    // before counts the parts stored before the damage.
    if (!ReadPartAnimations(reader, table))
        GetLog()->Write(0, "The part animation file Data\\Animations\\%s is damaged; %zu of its parts are used\n",
                        NameForMessage(fileName).c_str(), table.Size() - before);
}
