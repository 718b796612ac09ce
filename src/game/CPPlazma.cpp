/*
 * Builds a plasma charge from its record: sprite children placed on a sphere, each showing one
 * cell of a texture atlas whose UV rectangles Init works out once. Launch keeps the owner and
 * scatters the sprites again. Each Update rides the owner's world matrix, pulls the sprites toward
 * the centre as the charge runs down, raises their alpha and steps the frame. Once charged, it
 * creates the fire record and lets the owner go.
 */
#include "game/CPPlazma.h"

#include <algorithm>
#include <cmath>

#include "core/CPGlobalTimer.h"
#include "core/CPRandom.h"
#include "core/TruncToInt.h"
#include "game/CPWeaponsSystem.h"
#include "game/ProjectileRules.h"
#include "platform/math/MathConstants.h"
#include "platform/math/Matrix.h"
#include "Render/CPMaterialManager.h"
#include "scene/CPSprite.h"

namespace {

float RandomAngle()
{
    return PRand01() * plat::kTwoPi;
}

}  // namespace

bool CPPlazma::Init(const std::vector<std::string>& parameters)
{
    SetDrawableKind(DrawableGroup);
    chargeTime = ParamFloat(parameters, 0);
    radius = ParamFloat(parameters, 1);
    // A negative count becomes 0, so the loop below makes no sprite and the limit check passes.
    spriteCount = std::max(ParamInt(parameters, 2), 0);
    const std::int32_t materialType = ParamInt(parameters, 3);
    const std::string texture = Param(parameters, 4);
    const std::string effect = Param(parameters, 5);
    const float spriteSize = ParamFloat(parameters, 6);
    columns = ParamInt(parameters, 7);
    rows = ParamInt(parameters, 8);
    frameTime = ParamFloat(parameters, 9);
    fireRecord = Param(parameters, 10);
    // The frame and the shrinking divide by these.
    if (!(chargeTime > 0) || !(frameTime > 0) || columns < 1 || rows < 1) return false;
    // The product is taken in 64 bits so large atlas sides cannot overflow before the check; once
    // past it, columns * rows fits frameCount.
    if (spriteCount > MaxSprites || static_cast<std::int64_t>(columns) * rows > MaxFrames) return false;

    CPPtr<CPMaterial> material;
    if (g_materialManager) material = g_materialManager->GetMaterial(AddSaturated(materialType, 20), effect, {texture});

    frameCount = columns * rows;
    frameRects.resize(static_cast<std::size_t>(frameCount));
    // Frames are numbered row by row: with 4 columns and 2 rows, frame 5 is row 1, column 1,
    // covering u 0.25 to 0.5 and v 0.5 to 1.
    for (std::int32_t row = 0; row < rows; ++row)
        for (std::int32_t column = 0; column < columns; ++column)
            frameRects[static_cast<std::size_t>(row * columns + column)] = {
                static_cast<float>(column) / static_cast<float>(columns),
                static_cast<float>(row) / static_cast<float>(rows),
                static_cast<float>(column + 1) / static_cast<float>(columns),
                static_cast<float>(row + 1) / static_cast<float>(rows)};

    // Children are added in sprite order, which Clone, Launch and Update rely on when they pair
    // children[i] with sprites[i].
    for (std::int32_t i = 0; i < spriteCount; ++i) {
        CPPtr<CPGameObject> child = new CPGameObject("plazma");
        CPPtr<CPSprite> sprite = new CPSprite(spriteSize);
        sprite->SetOwner(child.Get());
        sprite->SetMaterial(material);
        child->SetDrawable(sprite, DrawableSprite);
        child->SetShadow(false);
        child->SetPosition(ScatterPoint());
        AddChild(child);
        SetFrame(*sprite, 0);
        sprites.push_back(sprite);
    }
    return CPWeaponObject::Init(parameters);
}

Vector3 CPPlazma::ScatterPoint() const
{
    // Roll, pitch and yaw in the order drawn; the roll turns (0, 0, radius)
    // about itself, so only pitch and yaw place the point.
    (void)RandomAngle();
    // The point has length radius for any angles, since cos²p·sin²y + sin²p + cos²p·cos²y = 1;
    // pitch 0 and yaw 0 give (0, 0, radius).
    const float pitch = RandomAngle();
    const float yaw = RandomAngle();
    return {radius * std::cos(pitch) * std::sin(yaw), -radius * std::sin(pitch), radius * std::cos(pitch) * std::cos(yaw)};
}

void CPPlazma::SetFrame(CPSprite& sprite, std::int32_t frame) const
{
    if (frame < 0 || frame >= frameCount) return;
    const FrameRect& r = frameRects[static_cast<std::size_t>(frame)];
    sprite.uStart = r[0];
    sprite.vStart = r[1];
    sprite.uEnd = r[2];
    sprite.vEnd = r[3];
}

CPPtr<CPWeaponObject> CPPlazma::Clone()
{
    CPPtr<CPPlazma> copy = new CPPlazma(GetName());
    CopyPrototypeFields(copy);
    copy->CopyFrom(this);
    copy->chargeTime = chargeTime;
    copy->radius = radius;
    copy->spriteCount = spriteCount;
    copy->columns = columns;
    copy->rows = rows;
    copy->frameTime = frameTime;
    copy->fireRecord = fireRecord;
    copy->frameCount = frameCount;
    copy->frameRects = frameRects;
    // The clone's sprites are taken from the children the copy holds after CopyFrom, at most
    // spriteCount of them; a drawable that is not a sprite gives a null entry, which Launch and
    // Update skip.
    const std::vector<CPPtr<CPGameObject>>& children = copy->GetChildren();
    for (std::int32_t i = 0; i < spriteCount && static_cast<std::size_t>(i) < children.size(); ++i)
        copy->sprites.push_back(dynamic_cast<CPSprite*>(children[static_cast<std::size_t>(i)]->GetDrawable()));
    return copy;
}

void CPPlazma::Launch(const Vector3* position, const Vector3* launchDirection, float launchDamageOverride,
                      CPPtr<CPGameObject> launchOwner, const float* speedReference, bool launchHoming)
{
    // Kept before the call below moves launchOwner into the base launch.
    owner = launchOwner;
    CPWeaponObject::Launch(position, launchDirection, launchDamageOverride, std::move(launchOwner), speedReference,
                           launchHoming);
    SetPosition(startPoint);
    UpdateTransform();
    elapsed = 0;
    const std::vector<CPPtr<CPGameObject>>& children = GetChildren();
    for (std::size_t i = 0; i < children.size() && i < sprites.size(); ++i) {
        // Update scales each child to the shrinking radius and leaves one at the centre there, so
        // a reused charge would stay collapsed without this fresh scatter.
        children[i]->SetPosition(ScatterPoint());
        children[i]->UpdateTransform();
        if (sprites[i]) SetFrame(*sprites[i], 0);
    }
}

bool CPPlazma::Update()
{
    if (!owner) return false;
    // A tiny frame time makes the quotient too large for an integer: it
    // saturates, as an explosion's frame does.
    const std::int32_t frame = TruncToInt(elapsed / frameTime) % frameCount;
    // f runs from 1 at launch to 0 when charged, since elapsed is held within chargeTime; with
    // chargeTime 2 and elapsed 0.5, f is 0.75 and alpha is 255 - 191 = 64.
    const float f = (chargeTime - elapsed) / chargeTime;
    const float r = f * radius;
    const std::uint32_t alpha = 255u - static_cast<std::uint32_t>(255.0f * f);
    const std::uint32_t colour = (alpha << 24) | 0x00FFFFFFu;

    const std::vector<CPPtr<CPGameObject>>& children = GetChildren();
    for (std::size_t i = 0; i < children.size() && i < sprites.size(); ++i) {
        CPGameObject& child = *children[i];
        Vector3 p{0, 0, 0};
        // A point at the centre stays there.
        if (ProjectileRules::Normalised(child.GetPosition(), p)) p = plat::Vec3(p) * r;
        child.SetPosition(p);
        if (sprites[i]) {
            SetFrame(*sprites[i], frame);
            sprites[i]->colour = colour;
        }
    }

    // The parent is set before the transform update, so the fire point read below is where the
    // charge is this frame.
    SetParentMatrix(owner->GetWorldMatrix());
    UpdateTransform();

    if (!fireRecord.empty() && elapsed >= chargeTime) {
        const plat::Matrix& world = GetWorldMatrix();
        const Vector3 at{world.m[3][0], world.m[3][1], world.m[3][2]};
        direction = plat::Vec3TransformNormal(direction, owner->GetWorldMatrix());
        // The charge lets its owner go: a part of the player's model need
        // not live on in the pool.
        owner = nullptr;
        if (CPWeaponsSystem* weapons = GetWeaponsSystem())
            weapons->Create(fireRecord, &at, &direction, -1, {}, nullptr, homing);
        return false;
    }
    // With no fire record the charge never finishes here: elapsed stays at chargeTime and each
    // later Update returns true, the sprites opaque at the centre.
    elapsed = std::min(elapsed + g_frameTime, chargeTime);
    return true;
}

void CPPlazma::ListCreatedRecords(std::vector<std::string>& records) const
{
    records.push_back(fireRecord);
}
