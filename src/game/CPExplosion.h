#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"
#include "platform/graphics/GraphicsTypes.h"
#include "scene/CPSprite.h"

class CPLevel;

// The common blast: a flip-book of stacked camera-facing sprites, a glow
// and a point light that fade out in 0.4 s, fire and smoke, records thrown
// out of the centre, a ground spot, and damage with a push on everything
// within 1.5 sizes that the blast can see. Mode 0 ("s_explosion") tells the
// scripts of the damage and keeps enemies from breaking into gibs; mode 1
// ("s_explosion1") is quiet.
class CPExplosion : public CPWeaponObject {
public:
    // A glow stays 0.4 s.
    static constexpr float GlowTime = 0.4f;
    // A record asking for more frames, sprites or particles than any blast
    // could show is refused: every clone keeps its atlas and its sprite
    // children, and each launch spawns its particles.
    static constexpr std::int32_t MaxFrames = 65536;
    static constexpr std::int32_t MaxSprites = 1024;
    static constexpr std::int32_t MaxParticles = 100000;

    CPExplosion(std::string name, std::uint8_t mode);

    CPPtr<CPWeaponObject> Clone() override;
    void ListCreatedRecords(std::vector<std::string>& records) const override;
    bool Update() override;
    // 0 flip-book texture; 1 records thrown out, ","; 2 glow texture;
    // 3 throw speed; 4 impulse factor; 5 damage factor; 6 columns; 7 rows;
    // 8 frames a second; 9 size; 10 sprites; 11 size decrease; 12 height
    // step; 13 light colour "r,g,b"; 14 fire batch; 15 fire count; 16 smoke
    // batch; 17 smoke count; 18 ground spot batch; last the launch sound.
    // False for a record that never ends or has no size (a frame rate or
    // size of 0 or less), or asks for more than the limits above. A record
    // without a column or a row has no frames: it ends at its first update.
    // Numbers that are no finite value count as 0.
    bool Init(const std::vector<std::string>& parameters) override;
    // homing true spares the player: the blast of the player's own shots.
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;

    // The flip-book sprite i and the glow; their children follow whatever
    // children a derived blast put first.
    CPGameObject* GetSpriteChild(std::size_t i) const;
    CPGameObject* GetGlowChild() const;

    std::vector<std::string> thrownRecords;
    float throwSpeed = 0;
    float impulseFactor = 0;
    float damageFactor = 0;
    plat::ColorValue baseColour{0, 0, 0, 1};
    plat::Light blastLight{};
    std::int32_t cellCount = 0;
    float frameRate = 0;
    std::int32_t frame = 0;
    float elapsed = 0;
    std::int32_t spriteCount = 0;
    std::string glowTexture;
    std::vector<CPPtr<CPSprite>> sprites;
    CPPtr<CPSprite> glow;
    // u min, v min, u max, v max of each frame, row by row from the top.
    std::vector<std::array<float, 4>> cells;
    float size = 0;
    std::string groundSpotBatch;
    std::string smokeBatch;
    std::int32_t smokeCount = 0;
    std::string fireBatch;
    std::int32_t fireCount = 0;
    std::uint8_t mode = 0;

protected:
    // The explosion's fields into a fresh copy that already holds this
    // object's children; its sprites and glow are found among them.
    void CopyExplosionFields(CPExplosion& copy) const;

    // The first flip-book child: the children a derived blast adds before
    // the explosion's come first.
    std::size_t m_firstSprite = 0;

private:
    // The area effect of one launch: damage and a push on each object the
    // blast sees, in the order the level collects them.
    void DamageArea(const Vector3& centre, bool homing);
    // Whether the ray from the blast to the object meets nothing, or a part
    // of another object first.
    static bool Sheltered(CPLevel& level, const Vector3& centre, CPGameObject& object, bool spareThePlayer);
    // Gives the sprite frame k's rectangle; a frame without a cell changes
    // nothing.
    void ShowCell(CPSprite& sprite, std::int32_t k) const;
    // Turns the object's z axis toward the level camera's eye.
    void FaceCamera();
};
