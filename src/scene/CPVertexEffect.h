#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Render/CPVertex.h"

// Changes a drawable's vertices as they are written each frame. Owned by
// exactly one drawable, which deletes it; not reference-counted.
class CPVertexEffect {
public:
    // Advances the effect's own clock by dt seconds.
    virtual void Update(float dt) = 0;
    virtual ~CPVertexEffect() = default;
    // Advances the clock by the frame time, then writes each source vertex,
    // changed, to the destination; the two may be the same array.
    virtual void Apply(CPVertex* destination, const CPVertex* source, std::uint32_t count) = 0;
    virtual CPVertexEffect* Clone() const = 0;
    virtual void Reset() {}
};

// A new effect of that keyword ("anim", "flick", "movingtex", "fade") with
// its numeric arguments, or null when the keyword, the argument count or an
// argument does not fit.
CPVertexEffect* CreateVertexEffect(const std::string& keyword, const std::vector<std::string>& arguments);
