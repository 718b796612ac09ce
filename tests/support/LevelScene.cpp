/*
 * Writes small model and level files into a scratch Data folder. Each model is an .rdf that names
 * its mesh file, plus that mesh file encoded by the mesh writer. Levels are encoded whole by the
 * level writer.
 */
#include "support/LevelScene.h"

#include "LevelWriter.h"
#include "MeshWriter.h"

namespace {

meshgen::Node BoxNode(const std::string& name, float half, float height)
{
    meshgen::Node node;
    node.name = name;
    meshgen::AddBox(node, {-half, -half, 0}, {half, half, height});
    // The collision box is centred halfway up with half-extents (half, half, height/2), so it
    // covers the drawn box from z 0 to height.
    node.boxes.push_back({{0, 0, height / 2, 0}, {half, half, height / 2, 0}});
    return node;
}

}  // namespace

void WriteLevelModels(const ScratchDir& dir, const std::vector<std::string>& plainNames)
{
    for (const std::string& name : plainNames) {
        dir.Write("Data/Meshes/" + name + ".rdf", "mesh = " + name + ".msh\n");
        dir.Write("Data/Meshes/" + name + ".msh", meshgen::EncodeMesh({BoxNode(name, 1, 2)}));
    }
    meshgen::Node wall = BoxNode("wall", 2, 3);
    // Glass goes in as a child node, so one wall.msh holds both the wall and its glass.
    wall.children.push_back(BoxNode("glass", 1, 2));
    dir.Write("Data/Meshes/wall.rdf", std::string("mesh = wall.msh\n"));
    dir.Write("Data/Meshes/wall.msh", meshgen::EncodeMesh({wall}));

    meshgen::Node box;
    box.name = "box";
    meshgen::AddBox(box, {-1, -1, -1}, {1, 1, 1});
    // Box is encoded as P3D because that format carries the physics body and its shapes; the .rdf
    // names the .p3d file to match.
    box.body.sx = 2;
    box.body.sy = 2;
    box.body.sz = 2;
    box.body.mass = 100;
    meshgen::Shape shape;
    shape.sx = shape.sy = shape.sz = 2;
    shape.pz = -1;
    box.shapes.push_back(shape);
    dir.Write("Data/Meshes/box.rdf", std::string("mesh = box.p3d\n"));
    dir.Write("Data/Meshes/box.p3d", meshgen::EncodeP3D({box}));
}

LevelRecord Record(const std::string& name, float x, float y, float z, float qz, float qw)
{
    LevelRecord r;
    r.name = name;
    r.x = x;
    r.y = y;
    r.z = z;
    r.qz = qz;
    r.qw = qw;
    return r;
}

void WriteLevel(const ScratchDir& dir, const std::string& name, const LevelFile& level)
{
    dir.Write("Data/Levels/" + name + ".lvl", levelgen::EncodeLevel(level));
}
