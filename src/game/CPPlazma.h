#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"
#include "scene/CPSprite.h"

// The plasma charge: a cloud of camera-facing sprites scattered on a sphere
// about a point in its owner's frame, riding on the owner, shrinking to the
// point and turning opaque over the charge time while the sprites play a
// texture atlas. Charged, it fires its record from where it is, along its
// direction turned as the owner is turned, and finishes. It tests and
// damages nothing itself.
class CPPlazma : public CPWeaponObject {
public:
    // A record asking for more sprites or atlas frames than any charge
    // could show is refused: every clone keeps its sprite children and its
    // frames.
    static constexpr std::int32_t MaxSprites = 1024;
    static constexpr std::int32_t MaxFrames = 65536;

    explicit CPPlazma(std::string name) : CPWeaponObject(std::move(name)) {}

    CPPtr<CPWeaponObject> Clone() override;
    void ListCreatedRecords(std::vector<std::string>& records) const override;
    // False once charged and fired, or at once without an owner.
    bool Update() override;
    // 0 charge time; 1 radius; 2 sprites; 3 material type (20 is added);
    // 4 texture; 5 effect; 6 sprite size; 7 atlas columns; 8 atlas rows;
    // 9 seconds a frame; 10 fire record (empty: none); last the launch
    // sound. False for a charge time or frame time of 0 or less, an atlas
    // of no column or row, or more sprites or frames than the limits above.
    // A sprite count below 0 makes no sprite.
    bool Init(const std::vector<std::string>& parameters) override;
    // The owner is kept; the position is a point in the owner's frame.
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;

    using FrameRect = std::array<float, 4>;  // u min, v min, u max, v max

    std::string fireRecord;
    float elapsed = 0;
    float chargeTime = 0;
    float radius = 0;
    std::int32_t spriteCount = 0;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    float frameTime = 0;
    std::int32_t frameCount = 0;
    std::vector<FrameRect> frameRects;
    std::vector<CPPtr<CPSprite>> sprites;
    CPPtr<CPGameObject> owner;

private:
    // A random point on the sphere of the radius.
    Vector3 ScatterPoint() const;
    void SetFrame(CPSprite& sprite, std::int32_t frame) const;
};
