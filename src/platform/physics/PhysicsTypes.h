#pragma once
#include "platform/math/MathTypes.h"

// The physics layer's conventions, said once:
// - The world is z-up; lengths in world units, time in seconds.
// - Quaternions (x, y, z, w) cross to the library as they are. A body's
//   transform comes back as a row-vector matrix (point × M, translation in
//   the fourth row), the transpose of the library's basis.
// - Damping is per step, as the game's tuning assumes: 0.01 takes 1 % of
//   the velocity at every step, whatever the step's length.
// - Every body, geometry, sensor and controller belongs to its world; the
//   caller keeps plain handles and drops them when the world goes.
namespace plat {

class PhysicsBody;

// Pair responses of the collision table.
enum PhysicsResponse : int {
    PhysicsIgnore = 0,
    PhysicsImpulse = 1,
    PhysicsCallback = 2,
    PhysicsImpulseAndCallback = 3,
};

// Two bodies that touched during a step; each pair is reported once.
struct PhysicsCollision {
    PhysicsBody* bodyA = nullptr;
    PhysicsBody* bodyB = nullptr;
};

}  // namespace plat
