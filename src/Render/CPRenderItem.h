#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/graphics/GraphicsTypes.h"

class CPRenderable;

// What a game object draws.
enum DrawableKind : std::int32_t {
    DrawableMesh = 0,
    DrawableAnimated = 1,
    DrawableLight = 2,
    DrawableSprite = 3,
    DrawableParticles = 4,
    DrawableGroup = 5,
};

// What the render queue reads of an object handed to it: its flags, what it
// holds and its children. Game objects implement it, so the renderer walks
// the object tree without depending on the layers above it.
class CPRenderItem {
public:
    virtual bool IsVisible() const = 0;
    virtual bool HasShadow() const = 0;
    virtual DrawableKind GetDrawableKind() const = 0;
    // The drawable, or null when the object holds none.
    virtual CPRenderable* GetRenderable() const = 0;
    // The light held in its place, positioned where its owner stands; null
    // when it holds none.
    virtual plat::Light* GetRenderLight() const = 0;
    virtual std::size_t GetRenderChildCount() const = 0;
    virtual CPRenderItem* GetRenderChild(std::size_t index) const = 0;

protected:
    ~CPRenderItem() = default;
};
