/*
 * Builds a game-object tree from a model description under Data\Meshes. The description names a
 * mesh file (or animated files), which is read node by node into game objects with mesh parts and
 * boxes and, for p3d files, physics data. The sprites, lights and particle systems the description
 * lists are then attached. Each node has its description section applied once its children are in
 * place. The loader installs itself as g_modelLoader, whose vertexColour animations also use. It
 * keeps one mesh byte buffer between loads for reuse. A description that cannot be read falls back
 * to wrong.rdf.
 */
#include "scene/CPModelLoader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "core/CPLog.h"
#include "core/CPObb.h"
#include "files/CPFileReader.h"
#include "files/RecordFaults.h"
#include "files/StringUtils.h"
#include "game/CPGameObject.h"
#include "game/CPPhysicData.h"
#include "platform/math/Matrix.h"
#include "scene/ApplySection.h"
#include "scene/MeshFileLayout.h"
#include "scene/CPRenderObject.h"
#include "scene/CPSprite.h"
#include "scene/CPLight.h"
#include "scene/CPParticleSystem.h"

// Set by the loader's constructor; cleared only by the destructor of the loader it points to.
CPModelLoader* g_modelLoader = nullptr;

// Uses the installed loader when there is one. Otherwise it uses a temporary one, which is itself
// g_modelLoader for the call and clears it again on destruction. The result is null when nothing
// could be loaded.
CPPtr<CPGameObject> LoadModelAnyway(const std::string& fileName, std::int32_t materialTypeBase)
{
    CPPtr<CPGameObject> model;
    if (g_modelLoader) {
        g_modelLoader->LoadModel(model, fileName, materialTypeBase);
    } else {
        CPModelLoader loader;
        loader.LoadModel(model, fileName, materialTypeBase);
    }
    return model;
}

namespace {

// Eight floats (32 bytes) and the 64 bytes ReadMeshNode skips after them.
constexpr std::size_t kBoxSize = 96;
// The smallest node of each kind: its fixed fields and empty counts.
constexpr std::size_t kMinMeshNode = 4 + kNameSize + 4 + 4 + 4 + 4;
// The 12 and 16 bytes are the position's three floats and the rotation's four.
constexpr std::size_t kMinP3DNode = 4 + kNameSize + 12 + 16 + kShapeSize + 4 + 4 + 4 + 4;

// The fields ReadShape fills, in file order: the shape kind, three sizes, position, rotation
// quaternion, radius and mass.
struct ShapeRecord {
    std::int32_t shape = 0;
    float sx = 0, sy = 0, sz = 0;
    float px = 0, py = 0, pz = 0;
    float qx = 0, qy = 0, qz = 0, qw = 1;
    float radius = 0;
    float mass = 0;
};

// Reads the fixed kNameSize bytes. The extra zero byte ends a name that fills the whole field, and
// strlen stops at the first zero inside it. Names come out lowercase.
std::string ReadName(CPFileReader& reader)
{
    char name[kNameSize + 1] = {};
    reader.Read(name, kNameSize);
    return ToLowerCopy(std::string(name, std::strlen(name)));
}

ShapeRecord ReadShape(CPFileReader& reader)
{
    ShapeRecord s;
    s.shape = reader.ReadInt();
    s.sx = reader.ReadFloat();
    s.sy = reader.ReadFloat();
    s.sz = reader.ReadFloat();
    s.px = reader.ReadFloat();
    s.py = reader.ReadFloat();
    s.pz = reader.ReadFloat();
    s.qx = reader.ReadFloat();
    s.qy = reader.ReadFloat();
    s.qz = reader.ReadFloat();
    s.qw = reader.ReadFloat();
    s.radius = reader.ReadFloat();
    s.mass = reader.ReadFloat();
    return s;
}

// The vertices and indices of one node into the part; every index must name
// one of the node's own vertices.
bool ReadGeometry(CPFileReader& reader, CPRenderObject& part, std::uint32_t colour)
{
    const std::int32_t vertexCount = reader.ReadInt();
    // The count is checked against the bytes left before the resize, so a garbled count does not
    // size the vector.
    if (!CountFits(reader, vertexCount, kVertexSize) || vertexCount > kMaxVertices) return false;
    std::vector<CPVertex>& vertices = part.GetLocalVertices();
    vertices.resize(static_cast<std::size_t>(vertexCount));
    if (vertexCount > 0 && FAILED(reader.Read(vertices.data(), vertices.size() * sizeof(CPVertex)))) return false;
    // Every vertex takes the loader's colour in place of the file's.
    for (CPVertex& v : vertices) v.diffuse = colour;

    const std::int32_t indexCount = reader.ReadInt();
    if (!CountFits(reader, indexCount, 2)) return false;
    std::vector<std::uint16_t>& indices = part.GetIndices();
    indices.resize(static_cast<std::size_t>(indexCount));
    if (indexCount > 0 && FAILED(reader.Read(indices.data(), indices.size() * 2))) return false;
    // With no vertices any index fails, so a node with indices but no vertices is refused.
    for (std::uint16_t index : indices)
        if (index >= vertexCount) return false;
    return true;
}

// A section whose material type does not fit beside the base (type =
// 2147483647) would overflow their sum: it is refused whole, as though the
// description had no such section.
void RefuseSectionsOutOfRange(SectionTable& sections, const std::string& fileName, std::int32_t materialTypeBase)
{
    sections.ForEach([&](const std::string& name, SectionKeys& keys) {
        const std::string* type = keys.Find("type");
        if (!type) return;
        // The sum is taken in 64 bits. Example: base 1000 and type 2147483647 give 2147484647,
        // above the 32-bit maximum, so the section's keys are cleared.
        const std::int64_t sum = std::int64_t{materialTypeBase} + ParseInt(*type);
        if (sum >= std::numeric_limits<std::int32_t>::min() && sum <= std::numeric_limits<std::int32_t>::max()) return;
        GetLog()->Write(0, "The model description Data\\Meshes\\%s: section [%s] has the material type %s, out of "
                           "range; the section is refused\n",
                        NameForMessage(fileName).c_str(), NameForMessage(name).c_str(), NameForMessage(*type).c_str());
        keys.Clear();
    });
}

// Example: place "0" and child 2 give "0.2". The place goes into the label ApplySection receives.
std::string ChildPlace(const std::string& place, std::int32_t i)
{
    return place + "." + std::to_string(i);
}

// The table of named matrices that may follow the nodes. Nothing is done
// with it; it is walked so that a malformed one is noticed: false when it
// does not read whole to the end of the file.
bool SkipNamedMatrices(CPFileReader& reader)
{
    const std::int32_t count = reader.ReadInt();
    // A name's length and its twelve floats at the least.
    if (!CountFits(reader, count, 4 + 12 * 4)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t length = reader.ReadInt();
        if (!CountFits(reader, length, 1)) return false;
        // Each entry is length bytes of name followed by twelve floats, read together into one
        // scratch buffer.
        std::vector<char> skipped(static_cast<std::size_t>(length) + 12 * 4);
        if (FAILED(reader.Read(skipped.data(), skipped.size()))) return false;
    }
    // True only when the table ends exactly at the end of the file.
    return reader.GetRemaining() == 0;
}

}  // namespace

CPModelLoader::CPModelLoader()
{
    g_modelLoader = this;
}

CPModelLoader::~CPModelLoader()
{
    if (g_modelLoader == this) g_modelLoader = nullptr;
}

bool CPModelLoader::ReadMeshNode(CPFileReader& reader, SectionTable& sections, std::int32_t materialTypeBase,
                                 CPPtr<CPGameObject>& out, const std::string& place, int depth)
{
    // Cleared first so that every failure leaves out null, however much of the node was built.
    out = nullptr;
    // Bounds the recursion on a file whose child counts nest without end.
    if (depth > kMaxDepth) return false;
    // The node's leading int is read and not used.
    reader.ReadInt();
    CPPtr<CPGameObject> object = new CPGameObject(ReadName(reader));
    CPPtr<CPRenderObject> part = new CPRenderObject(object.Get());
    // The part is attached before its geometry is read; on failure the whole object is dropped
    // with the local pointer.
    object->SetDrawable(part, DrawableMesh);

    if (!ReadGeometry(reader, *part, vertexColour)) return false;

    const std::int32_t boxCount = reader.ReadInt();
    if (!CountFits(reader, boxCount, kBoxSize)) return false;
    for (std::int32_t i = 0; i < boxCount; ++i) {
        float box[8];
        // Centre and extents as CPObb takes them, four floats each.
        for (float& f : box) f = reader.ReadFloat();
        std::uint8_t unused[64];
        reader.Read(unused, sizeof unused);
        object->GetPartBoxes().push_back(CPObb({box[0], box[1], box[2], box[3]}, {box[4], box[5], box[6], box[7]}));
    }

    const std::int32_t childCount = reader.ReadInt();
    // Each child needs at least kMinMeshNode bytes, so the count is bounded by the bytes left.
    if (!CountFits(reader, childCount, kMinMeshNode)) return false;
    for (std::int32_t i = 0; i < childCount; ++i) {
        CPPtr<CPGameObject> child;
        if (!ReadMeshNode(reader, sections, materialTypeBase, child, ChildPlace(place, i), depth + 1)) return false;
        object->AddChild(child);
    }
    // Catches reads past the end that were not checked one by one, such as names and box floats.
    if (reader.IsOverrun()) return false;

    // Applied after the children are attached. The section is looked up by the node's lowercase
    // name, and the label joins mesh name, place and node name.
    ApplySection(object, sections[object->GetName()], materialTypeBase, meshName + "|" + place + "|" + object->GetName());
    out = object;
    return true;
}

bool CPModelLoader::ReadP3DNode(CPFileReader& reader, SectionTable& sections, std::int32_t materialTypeBase,
                                CPPtr<CPGameObject>& out, const std::string& place, int depth)
{
    out = nullptr;
    if (depth > kMaxDepth) return false;
    reader.ReadInt();
    const std::string name = ReadName(reader);
    Vector3 position;
    position.x = reader.ReadFloat();
    position.y = reader.ReadFloat();
    position.z = reader.ReadFloat();
    plat::Quaternion rotation;
    rotation.x = reader.ReadFloat();
    rotation.y = reader.ReadFloat();
    rotation.z = reader.ReadFloat();
    rotation.w = reader.ReadFloat();
    const ShapeRecord body = ReadShape(reader);
    CPPtr<CPGameObject> object = new CPGameObject(name);

    CPPtr<CPPhysicData> physics = new CPPhysicData(object.Get());
    physics->inertiaShape = 0;
    // The physics box takes the file's first two sizes in swapped order; masses are scaled by 0.01
    // here and in every shape below.
    physics->boxSize[0] = body.sy;
    physics->boxSize[1] = body.sx;
    physics->boxSize[2] = body.sz;
    physics->mass = body.mass * 0.01f;
    object->SetPhysicData(physics);

    // Rotations in model files are stored conjugated.
    object->SetPosition(position);
    object->SetRotation({-rotation.x, -rotation.y, -rotation.z, rotation.w});

    CPPtr<CPRenderObject> part = new CPRenderObject(object.Get());
    object->SetDrawable(part, DrawableMesh);
    if (!ReadGeometry(reader, *part, vertexColour)) return false;
    // The node's bounds come from its local vertices. Example: x spanning −2 to 4 gives centre 1
    // and half extent 3.
    plat::Vec3 low{5000000, 5000000, 5000000}, high{-500000, -5000000, -500000};
    for (const CPVertex& v : part->GetLocalVertices()) {
        low = {std::min(low.x, v.position.x), std::min(low.y, v.position.y), std::min(low.z, v.position.z)};
        high = {std::max(high.x, v.position.x), std::max(high.y, v.position.y), std::max(high.z, v.position.z)};
    }
    object->SetObb(CPObb({(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2, 0},
                         {(high.x - low.x) / 2, (high.y - low.y) / 2, (high.z - low.z) / 2, 0}));

    const std::int32_t shapeCount = reader.ReadInt();
    // Each shape is at least kShapeSize bytes, which bounds the count by the bytes left.
    if (!CountFits(reader, shapeCount, kShapeSize)) return false;
    for (std::int32_t i = 0; i < shapeCount; ++i) {
        const ShapeRecord s = ReadShape(reader);
        PhysicGeometry geometry;
        geometry.shape = s.shape;
        geometry.mass = s.mass * 0.01f;
        if (s.shape == 0) {
            // The box centre's z is lifted by half of its sy. Example: pz 1 and sy 2 give 2.
            const float raised = s.pz + s.sy / 2;
            geometry.position[0] = s.px;
            geometry.position[1] = s.py;
            geometry.position[2] = raised;
            geometry.rotation[0] = s.qx;
            geometry.rotation[1] = s.qy;
            geometry.rotation[2] = s.qz;
            geometry.rotation[3] = s.qw;
            geometry.sizeX = s.sx;
            // The file's sy and sz go to the geometry's z and y sizes respectively.
            geometry.sizeZ = s.sy;
            geometry.sizeY = s.sz;
            physics->geometries.push_back(geometry);

            // The part box uses the same size swap; its matrix is the conjugated rotation times
            // the lifted translation.
            CPObb box({0, 0, 0, 0}, {s.sx / 2, s.sz / 2, s.sy / 2, 0});
            box.localMatrix = plat::MatrixRotationQuaternion({-s.qx, -s.qy, -s.qz, s.qw}) *
                              plat::MatrixTranslation(s.px, s.py, raised);
            object->GetPartBoxes().push_back(box);
        } else if (s.shape == 1) {
            geometry.position[0] = s.px;
            geometry.position[1] = s.py;
            geometry.position[2] = s.pz;
            geometry.rotation[0] = -s.qx;
            geometry.rotation[1] = -s.qy;
            geometry.rotation[2] = -s.qz;
            geometry.rotation[3] = s.qw;
            geometry.sizeX = 5.0f;
            geometry.sizeZ = s.sy;
            geometry.sizeY = 5.0f;
            geometry.diameter = s.radius;
            physics->geometries.push_back(geometry);
        }
    }

    const std::int32_t childCount = reader.ReadInt();
    // Each child needs at least kMinP3DNode bytes.
    if (!CountFits(reader, childCount, kMinP3DNode)) return false;
    for (std::int32_t i = 0; i < childCount; ++i) {
        CPPtr<CPGameObject> child;
        if (!ReadP3DNode(reader, sections, materialTypeBase, child, ChildPlace(place, i), depth + 1)) return false;
        object->AddChild(child);
    }
    if (reader.IsOverrun()) return false;

    // As for mesh nodes: the section is applied after the children, with the same label form.
    ApplySection(object, sections[object->GetName()], materialTypeBase, meshName + "|" + place + "|" + object->GetName());
    out = object;
    return true;
}

bool CPModelLoader::ReadMeshFile(CPFileReader& reader, bool physics, ModelDescription& description,
                                 const std::string& fileName, std::int32_t materialTypeBase,
                                 CPPtr<CPGameObject>& root, bool& tableReads)
{
    root = nullptr;
    tableReads = true;
    // The file's leading int is read and not used.
    reader.ReadInt();
    const std::int32_t nodeCount = reader.ReadInt();
    // Stops before a count read past the end of the file is used.
    if (reader.IsOverrun()) return false;
    const std::size_t minNode = physics ? kMinP3DNode : kMinMeshNode;
    auto readNode = [&](CPPtr<CPGameObject>& node, const std::string& place) {
        return physics ? ReadP3DNode(reader, description.sections, materialTypeBase, node, place)
                       : ReadMeshNode(reader, description.sections, materialTypeBase, node, place);
    };

    // A single node is the root itself; any other count wraps the nodes in a group named after the
    // description file.
    if (nodeCount == 1) {
        if (!readNode(root, "0")) return false;
    } else {
        // A count below 0 is no count: random bytes, not an empty group.
        if (!CountFits(reader, nodeCount, minNode)) return false;
        CPPtr<CPGameObject> group = new CPGameObject(fileName);
        for (std::int32_t i = 0; i < nodeCount; ++i) {
            CPPtr<CPGameObject> node;
            if (!readNode(node, std::to_string(i))) return false;
            group->AddChild(node);
        }
        root = group;
    }
    // The nodes are whole: a table that does not read costs the model nothing.
    tableReads = reader.GetRemaining() == 0 || SkipNamedMatrices(reader);
    // World transforms are computed once, after the whole tree is built.
    root->UpdateTransform();
    return true;
}

void CPModelLoader::LoadModel(CPPtr<CPGameObject>& out, const std::string& fileName, std::int32_t materialTypeBase)
{
    out = nullptr;
    CPFileReader file("Data\\Meshes\\" + fileName, false);
    if (FAILED(file.Load())) {
        GetLog()->Write(0, "The model description Data\\Meshes\\%s could not be read\n",
                        NameForMessage(fileName).c_str());
        // The replacement is tried once: without it there is nothing to show.
        if (ToLowerCopy(fileName) != "wrong.rdf") LoadModel(out, "wrong.rdf", materialTypeBase);
        return;
    }

    ModelDescription description;
    RecordFaults faults("Data\\Meshes\\" + NameForMessage(fileName));
    ParseModelDescription(file.GetText(), description, &faults);
    faults.Report();
    // Runs after the parse faults are reported, so refused sections are logged separately.
    RefuseSectionsOutOfRange(description.sections, fileName, materialTypeBase);

    CPPtr<CPGameObject> root;
    const std::string& reference = description.meshReference;
    // Without a reference the root stays null; AddEntries still runs, but attaches nothing to a
    // missing root.
    if (reference.empty()) {
        GetLog()->Write(0, "The model description Data\\Meshes\\%s names no mesh on its first line\n",
                        NameForMessage(fileName).c_str());
    } else if (reference.rfind("anim;", 0) == 0 || reference == "anim") {
        ReadAnimatedFiles(description, fileName, materialTypeBase, root);
    } else {
        meshName = ToLowerCopy(reference);
        // The lowercase name decides the format: for example, "ship.p3d" is read as physics nodes.
        const bool physics = meshName.size() >= 3 && meshName.compare(meshName.size() - 3, 3, "p3d") == 0;
        CPFileReader mesh("Data\\Meshes\\" + reference, false);
        // Lends the kept buffer to this read; it is taken back afterwards and dropped when its
        // capacity exceeds kKeptMeshBytes, so one large file does not keep its memory.
        mesh.ReuseBuffer(std::move(m_meshBuffer));
        if (SUCCEEDED(mesh.Load())) {
            bool tableReads = true;
            if (!ReadMeshFile(mesh, physics, description, fileName, materialTypeBase, root, tableReads)) {
                GetLog()->Write(0, "The mesh file Data\\Meshes\\%s is damaged (model %s)\n",
                                NameForMessage(reference).c_str(), NameForMessage(fileName).c_str());
                // A damaged file yields no model at all, rather than a partial tree.
                root = nullptr;
            } else if (!tableReads) {
                GetLog()->Write(0, "The mesh file Data\\Meshes\\%s (model %s) ends in bytes that do not read as its "
                                   "table of named matrices; the model is kept without them\n",
                                NameForMessage(reference).c_str(), NameForMessage(fileName).c_str());
            }
        } else {
            GetLog()->Write(0, "The mesh file Data\\Meshes\\%s of %s could not be read\n",
                            NameForMessage(reference).c_str(), NameForMessage(fileName).c_str());
        }
        m_meshBuffer = mesh.ReleaseData();
        if (m_meshBuffer.capacity() > kKeptMeshBytes) m_meshBuffer = ByteBuffer();
    }

    // Runs even with a null root, so the description's entries are still parsed.
    AddEntries(description, root, materialTypeBase);
    out = root;
}

void CPModelLoader::AddEntries(ModelDescription& description, const CPPtr<CPGameObject>& root,
                               std::int32_t materialTypeBase)
{
    auto place = [](CPGameObject& object, const std::vector<std::string>& entry, std::size_t x) {
        Vector3 position;
        position.x = ParseFloat(EntryField(entry, x));
        position.y = ParseFloat(EntryField(entry, x + 1));
        position.z = ParseFloat(EntryField(entry, x + 2));
        object.SetPosition(position);
    };
    // Attaches to the root when the parent is the root's name, or is empty and emptyIsRoot is set
    // (sprites). Otherwise it attaches to a node FindChild finds by that name. An unknown parent
    // leaves the object attached nowhere.
    auto attach = [&](const CPPtr<CPGameObject>& object, const std::string& parent, bool emptyIsRoot) {
        if (!root) return;
        if (parent == root->GetName() || (emptyIsRoot && parent.empty())) {
            root->AddChild(object);
        } else if (!parent.empty()) {
            if (CPPtr<CPGameObject> found = root->FindChild(parent)) found->AddChild(object);
        }
    };

    // Sprite fields: 0 name, 1 to 3 position, 4 the value passed to CPSprite, 5 parent.
    for (const std::vector<std::string>& entry : description.sprites) {
        const std::string& name = EntryField(entry, 0);
        CPPtr<CPGameObject> object = new CPGameObject(name);
        CPPtr<CPSprite> sprite = new CPSprite(ParseFloat(EntryField(entry, 4)));
        sprite->SetOwner(object.Get());
        object->SetDrawable(sprite, DrawableSprite);
        object->SetShadow(false);
        place(*object, entry, 1);
        // Sprites get an empty label, since they have no place in the mesh.
        ApplySection(object, description.sections[name], materialTypeBase, std::string());
        attach(object, EntryField(entry, 5), true);
    }

    // Light fields: 0 name, 1 parent, 3 to 5 position, 6 to 8 colour, 9 linear attenuation, 10
    // range.
    for (const std::vector<std::string>& entry : description.lights) {
        CPPtr<CPGameObject> object = new CPGameObject(EntryField(entry, 0));
        CPPtr<CPLight> light = new CPLight();
        light->SetOwner(object.Get());
        plat::Light& record = light->GetLightRecord();
        const float r = ParseFloat(EntryField(entry, 6)), g = ParseFloat(EntryField(entry, 7)),
                    b = ParseFloat(EntryField(entry, 8));
        const float range = ParseFloat(EntryField(entry, 10));
        record.type = plat::LightPoint;
        // One colour serves as diffuse, specular and ambient.
        record.diffuse = {r, g, b, 0};
        record.specular = {r, g, b, 0};
        record.ambient = {r, g, b, 0};
        record.range = range;
        record.attenuation0 = 0;
        record.attenuation1 = ParseFloat(EntryField(entry, 9));
        record.attenuation2 = 0;
        object->SetDrawable(light, DrawableLight);
        object->SetShadow(false);
        // Half extents equal to the range make a cube around the whole lit sphere.
        object->SetObb(CPObb({0, 0, 0, 0}, {range, range, range, 0}));
        place(*object, entry, 3);
        attach(object, EntryField(entry, 1), false);
    }

    for (const std::vector<std::string>& entry : description.particleSystems) {
        // The fields from 6 on are the emitters; the min keeps an entry with fewer than six fields
        // from starting past its end.
        const std::vector<std::string> emitters(entry.begin() + std::min<std::size_t>(entry.size(), 6), entry.end());
        CPPtr<CPGameObject> object =
            CreateParticleSystemObject(emitters, ParseFloat(EntryField(entry, 5)), EntryField(entry, 0));
        // Particle-system fields: 0 name, 1 parent, 2 to 4 position, 5 the value passed to
        // CreateParticleSystemObject.
        place(*object, entry, 2);
        // Only the root or one of its direct children carries a system.
        const std::string& parent = EntryField(entry, 1);
        if (!root) continue;
        if (parent == root->GetName()) {
            root->AddChild(object);
            continue;
        }
        CPPtr<CPGameObject> found;
        // Only direct children are searched; when several share the name, the last one wins.
        for (const CPPtr<CPGameObject>& child : root->GetChildren())
            if (child->GetName() == parent) found = child;
        if (found) found->AddChild(object);
    }
}
