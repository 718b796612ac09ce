#pragma once
#include <memory>
#include <string>

#include "AI/Vector3.h"
#include "core/CPManagedObject.h"
#include "core/CPPtr.h"

struct Particle;

// Called once in every update in which the particle is still alive; it may
// end the particle early by setting its age above its lifetime.
using ParticleCallback = void (*)(CPManagedObject* object, Particle& particle);

// The spawn record every particle starts from. A fresh description is all
// zero, empty and null. A copy carries fields up to the fade flag and a deep
// copy of the chain, but never a callback: only the description handed to
// Spawn itself passes its callback on.
struct ParticleDesc {
    ParticleDesc() = default;
    ParticleDesc(const ParticleDesc& other);
    ParticleDesc(ParticleDesc&& other) noexcept = default;
    ParticleDesc& operator=(const ParticleDesc& other);
    ParticleDesc& operator=(ParticleDesc&& other) noexcept = default;
    ~ParticleDesc();

    // A deep copy of a chain, callbacks left out; null for null.
    static std::unique_ptr<ParticleDesc> CopyChain(const ParticleDesc* chain);

    std::string batchName;
    // In a chained description, an offset from the particle that spawns it.
    Vector3 position{0, 0, 0};
    // A spot batch reads x as the texture cell and z as the turn about the
    // vertical axis in radians.
    Vector3 velocity{0, 0, 0};
    Vector3 acceleration{0, 0, 0};
    float size = 0;  // half the side of the square
    float sizeChange = 0;
    float lifetime = 0;
    bool fade = false;
    // Spawned once when the particle passes half its lifetime.
    std::unique_ptr<ParticleDesc> chained;
    ParticleCallback callback = nullptr;
    CPPtr<CPManagedObject> callbackObject;
};

// Destroys a chain link by link: a chain read from data may be long enough
// to overflow the stack if each link destroyed the next.
void DestroyChain(std::unique_ptr<ParticleDesc>& chain);
