/*
 * Serialises meshgen Node trees into three binary layouts and builds the geometry they carry.
 * Bytes appends int32s and floats in the host's byte order, plus fixed-size names. PlainNode,
 * PhysicsNode and AnimatedNode each write one node and then its children depth-first, each taking
 * a different subset of the node's fields, and the three Encode functions put a short header
 * before them. The Add functions append vertices and 16-bit indices to a node, numbering from its
 * current vertex count, so several shapes can be stacked on one node in any order.
 */
#include "MeshWriter.h"

#include <cmath>
#include <cstring>

namespace meshgen {

namespace {

class Bytes {
public:
    std::vector<std::uint8_t> data;

    void Int(std::int32_t v) { Raw(&v, 4); }
    void Float(float v) { Raw(&v, 4); }
    void Raw(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const std::uint8_t*>(p);
        data.insert(data.end(), b, b + n);
    }
    void Name(const std::string& name)
    {
        // This is a fixed 260-byte field: at most 259 characters are copied, so it always ends in
        // a zero, and "fog" is 3 bytes followed by 257 zeros.
        char field[260] = {};
        std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), 259));
        Raw(field, sizeof field);
    }
    void Shape(const meshgen::Shape& s)
    {
        // An int32 and then twelve floats, so every shape takes 52 bytes.
        Int(s.shape);
        for (float f : {s.sx, s.sy, s.sz, s.px, s.py, s.pz, s.qx, s.qy, s.qz, s.qw, s.radius, s.mass}) Float(f);
    }
    void Geometry(const std::vector<CPVertex>& vertices, const std::vector<std::uint16_t>& indices)
    {
        Int(static_cast<std::int32_t>(vertices.size()));
        // Vertices are copied as their in-memory struct, any padding included, sizeof(CPVertex)
        // bytes each.
        Raw(vertices.data(), vertices.size() * sizeof(CPVertex));
        Int(static_cast<std::int32_t>(indices.size()));
        Raw(indices.data(), indices.size() * 2);
    }
    void Matrices(const std::vector<NamedMatrix>& matrices)
    {
        // An empty list adds no bytes at all, not even a zero count, so the data ends right after
        // the nodes.
        if (matrices.empty()) return;
        Int(static_cast<std::int32_t>(matrices.size()));
        for (const NamedMatrix& m : matrices) {
            Int(static_cast<std::int32_t>(m.name.size()));
            Raw(m.name.data(), m.name.size());
            for (float f : m.columns) Float(f);
        }
    }
};

void PlainNode(Bytes& out, const Node& node)
{
    // Each plain node starts with a zero int32 and writes its boxes, but never its body or shapes.
    out.Int(0);
    out.Name(node.name);
    out.Geometry(node.vertices, node.indices);
    out.Int(static_cast<std::int32_t>(node.boxes.size()));
    for (const PartBox& box : node.boxes) {
        for (float f : {box.centre.x, box.centre.y, box.centre.z, box.centre.w, box.halfSize.x, box.halfSize.y,
                        box.halfSize.z, box.halfSize.w})
            out.Float(f);
        // Each box is 8 floats plus 64 zero bytes, 96 bytes in all.
        const std::uint8_t unused[64] = {};
        out.Raw(unused, sizeof unused);
    }
    out.Int(static_cast<std::int32_t>(node.children.size()));
    for (const Node& child : node.children) PlainNode(out, child);
}

void PhysicsNode(Bytes& out, const Node& node)
{
    out.Int(0);
    out.Name(node.name);
    // Position and then the rotation quaternion in x y z w order; boxes are never written in this
    // layout.
    for (float f : {node.position.x, node.position.y, node.position.z, node.rotation.x, node.rotation.y,
                    node.rotation.z, node.rotation.w})
        out.Float(f);
    out.Shape(node.body);
    out.Geometry(node.vertices, node.indices);
    out.Int(static_cast<std::int32_t>(node.shapes.size()));
    for (const Shape& s : node.shapes) out.Shape(s);
    out.Int(static_cast<std::int32_t>(node.children.size()));
    for (const Node& child : node.children) PhysicsNode(out, child);
}

void AnimatedNode(Bytes& out, const Node& node)
{
    // There is no leading zero here, unlike the other two layouts.
    out.Name(node.name);
    for (float f : {node.position.x, node.position.y, node.position.z, node.rotation.x, node.rotation.y,
                    node.rotation.z, node.rotation.w})
        out.Float(f);
    out.Shape(node.body);
    out.Shape(node.bounds);
    // The frame count comes before frameTime, and each frame's geometry follows in order, with its
    // own counts.
    out.Int(static_cast<std::int32_t>(node.frames.size()));
    out.Float(node.frameTime);
    for (const Frame& frame : node.frames) out.Geometry(frame.vertices, frame.indices);
    out.Int(static_cast<std::int32_t>(node.shapes.size()));
    for (const Shape& s : node.shapes) out.Shape(s);
    out.Int(static_cast<std::int32_t>(node.children.size()));
    for (const Node& child : node.children) AnimatedNode(out, child);
}

CPVertex MakeVertex(plat::Vec3 p, plat::Vec3 n, float u, float v)
{
    CPVertex vertex{};
    vertex.position = p;
    vertex.normal = n;
    // Opaque white, and both texture sets carry the same coordinates.
    vertex.diffuse = 0xFFFFFFFF;
    vertex.tu = u;
    vertex.tv = v;
    vertex.tu2 = u;
    vertex.tv2 = v;
    return vertex;
}

std::uint16_t Base(const Node& node)
{
    // This is the index the next pushed vertex will get; indices are 16-bit, so a node's vertices
    // must stay below 65536 or the cast wraps.
    return static_cast<std::uint16_t>(node.vertices.size());
}

// Two triangles over four corners given in order around the quad.
void Quad(Node& node, const CPVertex (&corner)[4])
{
    const std::uint16_t b = Base(node);
    for (const CPVertex& v : corner) node.vertices.push_back(v);
    // The triangles 0-1-2 and 0-2-3 keep the corners' winding: four corners pushed onto a node
    // that already holds 8 vertices give 8 9 10 8 10 11.
    for (int i : {0, 1, 2, 0, 2, 3}) node.indices.push_back(static_cast<std::uint16_t>(b + i));
}

}  // namespace

std::vector<std::uint8_t> EncodeMesh(const std::vector<Node>& nodes, const std::vector<NamedMatrix>& matrices)
{
    Bytes out;
    // A leading 1 and then the node count, a header EncodeP3D shares.
    out.Int(1);
    out.Int(static_cast<std::int32_t>(nodes.size()));
    for (const Node& node : nodes) PlainNode(out, node);
    out.Matrices(matrices);
    return out.data;
}

std::vector<std::uint8_t> EncodeP3D(const std::vector<Node>& nodes, const std::vector<NamedMatrix>& matrices)
{
    Bytes out;
    out.Int(1);
    out.Int(static_cast<std::int32_t>(nodes.size()));
    for (const Node& node : nodes) PhysicsNode(out, node);
    out.Matrices(matrices);
    return out.data;
}

std::vector<std::uint8_t> EncodeAnimatedMesh(const Node& root)
{
    Bytes out;
    out.Int(1);
    // The same two leading int32s, with a count of one for the single root.
    out.Int(1);
    AnimatedNode(out, root);
    return out.data;
}

void AddBox(Node& node, plat::Vec3 lo, plat::Vec3 hi, float texelScale)
{
    const float sx = hi.x - lo.x, sy = hi.y - lo.y, sz = hi.z - lo.z;
    // One texture repeat per texelScale units, or one repeat stretched over each face when
    // texelScale is not positive: a 4-wide face with texelScale 2 gets u from 0 to 2.
    auto uv = [texelScale](float extent) { return texelScale > 0 ? extent / texelScale : 1.0f; };
    struct Face {
        plat::Vec3 n;
        plat::Vec3 c[4];
        float u, v;
    };
    // The faces run +z, -z, -y, +y, -x, +x, each with its own four vertices so its normal stays
    // flat, which makes 24 vertices and 36 indices per box.
    const Face faces[6] = {
        {{0, 0, 1}, {{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}, uv(sx), uv(sy)},
        {{0, 0, -1}, {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}}, uv(sx), uv(sy)},
        {{0, -1, 0}, {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}}, uv(sx), uv(sz)},
        {{0, 1, 0}, {{hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}}, uv(sx), uv(sz)},
        {{-1, 0, 0}, {{lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}}, uv(sy), uv(sz)},
        {{1, 0, 0}, {{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}}, uv(sy), uv(sz)},
    };
    for (const Face& f : faces) {
        const CPVertex corner[4] = {MakeVertex(f.c[0], f.n, 0, f.v), MakeVertex(f.c[1], f.n, f.u, f.v),
                                    MakeVertex(f.c[2], f.n, f.u, 0), MakeVertex(f.c[3], f.n, 0, 0)};
        Quad(node, corner);
    }
}

void AddCylinderX(Node& node, plat::Vec3 c, float radius, float width, int segments)
{
    const float half = width / 2;
    const float step = 2 * 3.14159265f / static_cast<float>(segments);
    for (int i = 0; i < segments; ++i) {
        const float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
        const plat::Vec3 n0{0, std::cos(a0), std::sin(a0)}, n1{0, std::cos(a1), std::sin(a1)};
        // Only y and z of p0 and p1 are used; the x of each corner comes from the two ends at c.x
        // ± half.
        const plat::Vec3 p0{0, c.y + radius * n0.y, c.z + radius * n0.z}, p1{0, c.y + radius * n1.y, c.z + radius * n1.z};
        // u runs once round the tread from 0 to 1, and v runs from 0 at the -x end to 1 at the +x
        // end.
        const float u0 = static_cast<float>(i) / static_cast<float>(segments), u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
        const CPVertex tread[4] = {MakeVertex({c.x - half, p0.y, p0.z}, n0, u0, 0), MakeVertex({c.x + half, p0.y, p0.z}, n0, u0, 1),
                                   MakeVertex({c.x + half, p1.y, p1.z}, n1, u1, 1), MakeVertex({c.x - half, p1.y, p1.z}, n1, u1, 0)};
        Quad(node, tread);
        // The two hub caps as fans of single triangles.
        for (float side : {-1.0f, 1.0f}) {
            const std::uint16_t b = Base(node);
            const plat::Vec3 n{side, 0, 0};
            // Cap coordinates map the rim onto a circle of radius 0.5 about the texture's centre.
            // Each segment adds 10 vertices and 12 indices.
            node.vertices.push_back(MakeVertex({c.x + side * half, c.y, c.z}, n, 0.5f, 0.5f));
            node.vertices.push_back(MakeVertex({c.x + side * half, p0.y, p0.z}, n, 0.5f + n0.y / 2, 0.5f + n0.z / 2));
            node.vertices.push_back(MakeVertex({c.x + side * half, p1.y, p1.z}, n, 0.5f + n1.y / 2, 0.5f + n1.z / 2));
            for (int k : {0, 1, 2}) node.indices.push_back(static_cast<std::uint16_t>(b + k));
        }
    }
}

void AddCylinderZ(Node& node, plat::Vec3 c, float radius, float height, int segments, float topRadius)
{
    // A negative topRadius gives a straight cylinder, a smaller one tapers the side, and 0 closes
    // it to a point with no top cap. There is never a bottom cap.
    if (topRadius < 0) topRadius = radius;
    const float step = 2 * 3.14159265f / static_cast<float>(segments);
    for (int i = 0; i < segments; ++i) {
        const float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
        const plat::Vec3 n0{std::cos(a0), std::sin(a0), 0}, n1{std::cos(a1), std::sin(a1), 0};
        const float u0 = static_cast<float>(i) / static_cast<float>(segments), u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
        const CPVertex side[4] = {
            MakeVertex({c.x + radius * n0.x, c.y + radius * n0.y, c.z}, n0, u0, 1),
            MakeVertex({c.x + radius * n1.x, c.y + radius * n1.y, c.z}, n1, u1, 1),
            MakeVertex({c.x + topRadius * n1.x, c.y + topRadius * n1.y, c.z + height}, n1, u1, 0),
            MakeVertex({c.x + topRadius * n0.x, c.y + topRadius * n0.y, c.z + height}, n0, u0, 0)};
        Quad(node, side);
        if (topRadius > 0) {
            const std::uint16_t b = Base(node);
            const plat::Vec3 up{0, 0, 1};
            node.vertices.push_back(MakeVertex({c.x, c.y, c.z + height}, up, 0.5f, 0.5f));
            node.vertices.push_back(MakeVertex({c.x + topRadius * n0.x, c.y + topRadius * n0.y, c.z + height}, up, 0.5f + n0.x / 2, 0.5f + n0.y / 2));
            node.vertices.push_back(MakeVertex({c.x + topRadius * n1.x, c.y + topRadius * n1.y, c.z + height}, up, 0.5f + n1.x / 2, 0.5f + n1.y / 2));
            for (int k : {0, 1, 2}) node.indices.push_back(static_cast<std::uint16_t>(b + k));
        }
    }
}

void AddExtrusion(Node& node, const std::vector<plat::Vec2>& polygon, float z0, float z1)
{
    const std::size_t n = polygon.size();
    if (n < 3) return;
    float perimeter = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const plat::Vec2 a = polygon[i], b = polygon[(i + 1) % n];
        const float dx = b.x - a.x, dy = b.y - a.y, length = std::sqrt(dx * dx + dy * dy);
        // The normal lies to the right of a to b, which is outward for a counter-clockwise
        // polygon: the edge (0,0) to (1,0) gets (0,-1). A zero-length edge gets a zero normal.
        const plat::Vec3 normal = length > 0 ? plat::Vec3{dy / length, -dx / length, 0} : plat::Vec3{};
        // u is the distance along the walls over the wall height, so the texture keeps its aspect:
        // height 2 with edges 4 and 3 gives u 0 to 2, then 2 to 3.5.
        const float u0 = perimeter / (z1 - z0), u1 = (perimeter + length) / (z1 - z0);
        perimeter += length;
        const CPVertex wall[4] = {MakeVertex({a.x, a.y, z0}, normal, u0, 1), MakeVertex({b.x, b.y, z0}, normal, u1, 1),
                                  MakeVertex({b.x, b.y, z1}, normal, u1, 0), MakeVertex({a.x, a.y, z1}, normal, u0, 0)};
        Quad(node, wall);
    }
    const std::uint16_t b = Base(node);
    // The top cap takes one texture repeat per 10 units in x and y; there is no bottom cap.
    for (const plat::Vec2& p : polygon) node.vertices.push_back(MakeVertex({p.x, p.y, z1}, {0, 0, 1}, p.x * 0.1f, p.y * 0.1f));
    // The cap is a fan from the first corner, so it covers the polygon exactly only when every
    // diagonal from that corner lies inside, as in any convex polygon.
    for (std::size_t i = 1; i + 1 < n; ++i)
        for (std::size_t k : {std::size_t{0}, i, i + 1}) node.indices.push_back(static_cast<std::uint16_t>(b + k));
}

void AddTerrain(Node& node, float size, int cells, float (*height)(float x, float y), float texelScale)
{
    const float step = size / static_cast<float>(cells), origin = -size / 2;
    // The grid adds (cells + 1)² vertices covering size by size about the origin, so on an empty
    // node cells can be at most 255 before the indices wrap.
    const std::uint16_t b = Base(node);
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            const float x = origin + step * static_cast<float>(i), y = origin + step * static_cast<float>(j);
            // Slopes come from central differences half a step either side: for height 0.5x the
            // normal is (-0.5, 0, 1), normalised.
            const float dx = height(x + step / 2, y) - height(x - step / 2, y);
            const float dy = height(x, y + step / 2) - height(x, y - step / 2);
            plat::Vec3 n{-dx / step, -dy / step, 1};
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            n = {n.x / length, n.y / length, n.z / length};
            node.vertices.push_back(MakeVertex({x, y, height(x, y)}, n, x / texelScale, y / texelScale));
        }
    const int row = cells + 1;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const int k = j * row + i;
            // Two triangles per cell: with cells = 2, row is 3 and cell (0,0) gives 0 1 4 and 0 4
            // 3.
            for (int corner : {k, k + 1, k + row + 1, k, k + row + 1, k + row})
                node.indices.push_back(static_cast<std::uint16_t>(b + corner));
        }
}

Shape BoxShape(plat::Vec3 base, float width, float length, float height, float mass)
{
    Shape s;
    s.sx = width;
    s.sy = height;
    s.sz = length;
    s.px = base.x;
    s.py = base.y;
    s.pz = base.z;
    s.mass = mass;
    return s;
}

void AddQuad(Node& node, plat::Vec3 a, plat::Vec3 b, plat::Vec3 c, plat::Vec3 d)
{
    const plat::Vec3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{d.x - a.x, d.y - a.y, d.z - a.z};
    // The normal is (b - a) x (d - a): a = (0,0,0), b = (1,0,0), d = (0,1,0) gives (0,0,1). A
    // degenerate quad keeps its zero normal.
    plat::Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0) n = {n.x / length, n.y / length, n.z / length};
    const CPVertex corner[4] = {MakeVertex(a, n, 0, 1), MakeVertex(b, n, 1, 1), MakeVertex(c, n, 1, 0), MakeVertex(d, n, 0, 0)};
    Quad(node, corner);
}

}  // namespace meshgen
