#pragma once
#include <cstdint>

namespace plat {
class PhysicsGeometry;
}

// One collision shape of an object's physics data, kept by value. The model
// loader fills it; a copied record carries a stale geometry handle until a
// body is made from it.
struct PhysicGeometry {
    std::int32_t shape = 0;  // 0 box, 1 cylinder
    plat::PhysicsGeometry* geometry = nullptr;
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};  // x, y, z, w
    float sizeX = 0;
    float sizeZ = 0;  // the height, also a cylinder's
    float sizeY = 0;
    float diameter = 0;
    float mass = 0;
};
