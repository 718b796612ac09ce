#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/MathTypes.h"
#include "Render/CPVertex.h"

// Writers of the three mesh file layouts, from node trees built in memory.
// Used by vexgen for the demo models and by the tests and fuzz seeds.
namespace meshgen {

// A shape record: the body of a physics node, its collision shapes.
struct Shape {
    std::int32_t shape = 0;  // 0 box, 1 cylinder
    float sx = 0, sy = 0, sz = 0;  // sy is the height
    float px = 0, py = 0, pz = 0;  // a box stands on pz
    float qx = 0, qy = 0, qz = 0, qw = 1;
    float radius = 0;
    float mass = 0;  // hundredths
};

// A box shape standing on base: width along x, length along y; the mass
// in hundredths (below 0 an animated body).
Shape BoxShape(plat::Vec3 base, float width, float length, float height, float mass = 0);

struct PartBox {
    plat::Vec4 centre;
    plat::Vec4 halfSize;
};

struct Frame {
    std::vector<CPVertex> vertices;
    std::vector<std::uint16_t> indices;
};

struct Node {
    std::string name;
    std::vector<CPVertex> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<PartBox> boxes;       // plain nodes
    plat::Vec3 position;              // physics and animated nodes
    plat::Quaternion rotation;        // stored as written
    Shape body;
    Shape bounds;                     // animated nodes
    std::vector<Shape> shapes;        // physics and animated nodes
    std::vector<Frame> frames;        // animated nodes
    float frameTime = 0.1f;
    std::vector<Node> children;
};

// name → 12 floats (the matrix's first three columns); written after the nodes.
struct NamedMatrix {
    std::string name;
    float columns[12];
};

std::vector<std::uint8_t> EncodeMesh(const std::vector<Node>& nodes, const std::vector<NamedMatrix>& matrices = {});
std::vector<std::uint8_t> EncodeP3D(const std::vector<Node>& nodes, const std::vector<NamedMatrix>& matrices = {});
// One root node and its subtree.
std::vector<std::uint8_t> EncodeAnimatedMesh(const Node& root);

// Geometry builders: each appends to the node's vertices and indices.
// An axis-aligned box from its lowest corner to its highest, its texture
// repeated once per texelScale units.
void AddBox(Node& node, plat::Vec3 low, plat::Vec3 high, float texelScale = 0);
// A cylinder about the x axis (a wheel) centred at c.
void AddCylinderX(Node& node, plat::Vec3 c, float radius, float width, int segments);
// A cylinder standing on the z axis from base c.
void AddCylinderZ(Node& node, plat::Vec3 c, float radius, float height, int segments, float topRadius = -1);
// A polygon in the xy plane (counter-clockwise seen from above) extruded
// from z0 to z1, with a top cap (a fan: convex polygons).
void AddExtrusion(Node& node, const std::vector<plat::Vec2>& polygon, float z0, float z1);
// A square grid of cells × cells quads, size units across, centred on the
// origin, heights from the function, texture repeated every texelScale units.
void AddTerrain(Node& node, float size, int cells, float (*height)(float x, float y), float texelScale);
// A quad over four corners in order, its normal from the first three.
void AddQuad(Node& node, plat::Vec3 a, plat::Vec3 b, plat::Vec3 c, plat::Vec3 d);

}  // namespace meshgen
