#include "game/CPSuperWeapon.h"

#include <algorithm>
#include <cmath>

#include "core/CPGlobalTimer.h"
#include "core/CPSettings.h"
#include "game/CPLevel.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/Matrix.h"
#include "Render/CPMaterialManager.h"
#include "script/CPScriptManager.h"
#include "Sound/CNAudio.h"
#include "Sound/CNSound.h"

const CPSuperWeapon::Volleys CPSuperWeapon::kVolleys[3] = {
    {0.15f, 2, 18, 20.0f, "trasser14_1"},
    {0.1f, 12, 24, 15.0f, "trasser15_1"},
    {0.2f, 12, 3, 210.0f, "srocket4"},
};

CPSuperWeapon::CPSuperWeapon(std::string name, std::int32_t superMode)
    : CPWeaponObject(std::move(name)), mode(std::clamp(superMode, 0, 2))
{
}

bool CPSuperWeapon::Init(const std::vector<std::string>& parameters)
{
    sound = Param(parameters, 0);

    // A quad over the whole screen in the interface's pixels, drawn as it
    // stands: it has no owner to move it.
    overlay = new CPRenderObject();
    SetDrawable(overlay, DrawableMesh);
    ownMesh = nullptr;
    if (g_materialManager) overlay->SetMaterial(g_materialManager->GetMaterial(OverlayLayer, "super.fx", {}));
    overlay->GetIndices() = {0, 1, 2, 0, 2, 3};
    const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    const plat::Vec3 corners[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    for (const plat::Vec3& corner : corners) {
        CPVertex vertex{};
        vertex.position = corner;
        vertex.diffuse = 0x00FFFFFFu;
        overlay->GetLocalVertices().push_back(vertex);
        overlay->GetWorldVertices().push_back(vertex);
    }

    volleyDirection = {1, 0, 0};
    volleyTimer = 0;
    return CPWeaponObject::Init(parameters);
}

void CPSuperWeapon::SetOverlayColour(std::uint32_t colour)
{
    if (!overlay) return;
    for (CPVertex& vertex : overlay->GetWorldVertices()) vertex.diffuse = colour;
}

void CPSuperWeapon::Launch(const Vector3* position, const Vector3* direction, float newDamageOverride,
                           CPPtr<CPGameObject> owner, const float* speedReference, bool launchHoming)
{
    (void)position;
    (void)direction;
    (void)owner;
    (void)speedReference;
    (void)launchHoming;
    // The script that sets off the bomb names no place: the player's is
    // the one that counts, and no direction is given to turn the quad by.
    Vector3 at;
    const Vector3* from = nullptr;
    if (CPLevel* level = GetLevel(); level && level->player) {
        at = level->player->GetPosition();
        from = &at;
    }
    CPWeaponObject::Launch(from, nullptr, newDamageOverride, {}, nullptr, false);

    elapsed = 0;
    flashState = 0;
    flashLevel = 0;
    volleys = 0;
    SetOverlayColour(0xFF000000u);

    if (CNAudio* audio = GetAudio()) {
        if (CPPtr<CNSound> named = audio->GetSound(sound)) {
            if (named->IsPlaying()) {
                named->Stop();
                named->Rewind();
            }
            named->Play(0, 0);
        }
    }
    if (CPScriptManager* scripts = GetScriptManager()) scripts->SendCommandByCategory("main", "say_super", "");
}

bool CPSuperWeapon::Update()
{
    const float dt = g_frameTime;
    elapsed += dt;
    bool alive = true;

    // Volleys, at most one an update, while there is a player to fire from.
    const Volleys& row = kVolleys[mode];
    volleyTimer += dt;
    CPLevel* level = GetLevel();
    CPPtr<CPPlayer> player = level ? level->player : nullptr;
    if (player && volleys < row.count && volleyTimer >= row.interval) {
        volleyTimer = 0;
        const plat::Matrix turn = plat::MatrixRotationZ(row.turnDegrees * 3.14159265358979f / 180.0f);
        const Vector3 from = player->GetPosition();
        for (std::int32_t shot = 0; shot < row.shots; ++shot) {
            volleyDirection = plat::Vec3TransformNormal(volleyDirection, turn);
            if (CPWeaponsSystem* weapons = GetWeaponsSystem())
                weapons->Create(row.record, &from, &volleyDirection, 20, CPPtr<CPGameObject>(player.Get()), nullptr,
                                true);
        }
        ++volleys;
    }

    // The flash: up in at most 0.2 s, held to 1 s, down by 2 s.
    switch (flashState) {
    case 0:
        flashLevel += 1000 * dt;
        if (flashLevel >= 255 || elapsed >= 0.2f) {
            flashLevel = 255;
            flashState = 1;
        }
        break;
    case 1:
        if (elapsed >= 1.0f) flashState = 2;
        break;
    case 2:
        flashLevel -= 255 * dt;
        if (flashLevel <= 0 || elapsed >= 2.0f) {
            flashLevel = 0;
            flashState = 3;
            alive = false;
        }
        break;
    default:
        break;
    }

    // The overlay shows the flash level as its alpha, so that the screen
    // flashes white as the bomb goes off and fades as the level falls.
    const auto alpha = static_cast<std::uint32_t>(std::clamp(flashLevel, 0.0f, 255.0f));
    SetOverlayColour(alpha << 24 | 0x00FFFFFFu);
    return alive;
}

CPPtr<CPWeaponObject> CPSuperWeapon::Clone()
{
    CPPtr<CPSuperWeapon> copy = new CPSuperWeapon(GetName(), mode);
    CopyPrototypeFields(copy);
    copy->CopyFrom(this);
    copy->overlay = dynamic_cast<CPRenderObject*>(copy->GetDrawable());
    // The copied quad stays in screen pixels, whatever its object does.
    if (copy->overlay) copy->overlay->SetOwner(nullptr);
    copy->sound = sound;
    copy->mode = mode;
    return copy;
}

void CPSuperWeapon::ListCreatedRecords(std::vector<std::string>& records) const
{
    records.push_back(kVolleys[mode].record);
}
