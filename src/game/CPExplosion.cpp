#include "game/CPExplosion.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/CPGlobalTimer.h"
#include "core/CPRandom.h"
#include "files/CPTokenizer.h"
#include "game/CPLevel.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/MathConstants.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "scene/CPParticlesManager.h"
#include "scene/ParticleDesc.h"

namespace {

using plat::kTwoPi;

// A random turn: yaw, pitch and roll of 2π·r each.
plat::Matrix RandomTurn()
{
    const float yaw = kTwoPi * PRand01();
    const float pitch = kTwoPi * PRand01();
    const float roll = kTwoPi * PRand01();
    return plat::MatrixRotationYawPitchRoll(yaw, pitch, roll);
}

// The half sizes of an object's part box; none for an empty box, whose
// half sizes are huge and negative.
plat::Vec3 HalfSizes(const CPAabb& box)
{
    if (box.minimum.x <= box.maximum.x && box.minimum.y <= box.maximum.y && box.minimum.z <= box.maximum.z)
        return box.halfSize;
    return {0, 0, 0};
}

// A number of the record; 0 for one that is no finite value.
float Finite(const std::vector<std::string>& parameters, std::size_t index)
{
    const float value = CPWeaponObject::ParamFloat(parameters, index);
    return std::isfinite(value) ? value : 0.0f;
}

std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> parts;
    CPTokenizer tokens(text, ",", true);
    std::string part;
    while (tokens.NextToken(part)) parts.push_back(part);
    return parts;
}

}  // namespace

CPExplosion::CPExplosion(std::string name, std::uint8_t explosionMode)
    : CPWeaponObject(std::move(name)), mode(explosionMode)
{
    m_isStatic = false;
}

bool CPExplosion::Init(const std::vector<std::string>& parameters)
{
    CPPtr<CPMaterial> material;
    if (g_materialManager) material = g_materialManager->GetMaterial(21, "light.fx", {Param(parameters, 0)});

    thrownRecords = SplitAtCommas(Param(parameters, 1));
    glowTexture = Param(parameters, 2);
    throwSpeed = Finite(parameters, 3);
    impulseFactor = Finite(parameters, 4);
    damageFactor = Finite(parameters, 5);
    const std::int32_t columns = ParamInt(parameters, 6);
    const std::int32_t rows = ParamInt(parameters, 7);
    frameRate = ParamFloat(parameters, 8);
    const float s = ParamFloat(parameters, 9);
    const std::int32_t n = ParamInt(parameters, 10);
    const float d = Finite(parameters, 11);
    const float h = Finite(parameters, 12);
    fireBatch = Param(parameters, 14);
    fireCount = ParamInt(parameters, 15);
    smokeBatch = Param(parameters, 16);
    smokeCount = ParamInt(parameters, 17);
    groundSpotBatch = Param(parameters, 18);

    // A blast whose frames never advance would never end; one of no size
    // divides its light's falloff by zero. Without a column or a row it has
    // no frames and ends at its first update, after its launch.
    if (!(frameRate > 0) || !std::isfinite(frameRate)) return false;
    if (!(s > 0) || !std::isfinite(s)) return false;
    const std::int64_t frames = static_cast<std::int64_t>(columns) * rows;
    if (frames > MaxFrames || n > MaxSprites || fireCount > MaxParticles || smokeCount > MaxParticles) return false;
    // A count below 0 ends the blast at its first update, as 0 does.
    cellCount = static_cast<std::int32_t>(std::max<std::int64_t>(frames, 0));
    // The glow is sized by the record's count, even one below 0.
    spriteCount = std::max(n, 0);
    const std::vector<std::string> colour = SplitAtCommas(Param(parameters, 13));
    const float r = Finite(colour, 0), g = Finite(colour, 1), b = Finite(colour, 2);
    blastLight = plat::Light{};
    blastLight.type = plat::LightPoint;
    blastLight.diffuse = {r, g, b, 1};
    blastLight.specular = {r, g, b, 0};
    blastLight.ambient = {0, 0, 0, 0};
    blastLight.range = 3 * s;
    blastLight.attenuation0 = 0;
    blastLight.attenuation1 = 1 / (3 * s);
    blastLight.attenuation2 = 0;
    baseColour = {r, g, b, 1};

    cells.clear();
    for (std::int32_t row = 0; row < rows; ++row)
        for (std::int32_t column = 0; column < columns; ++column)
            cells.push_back({static_cast<float>(column) / static_cast<float>(columns),
                             static_cast<float>(row) / static_cast<float>(rows),
                             static_cast<float>(column + 1) / static_cast<float>(columns),
                             static_cast<float>(row + 1) / static_cast<float>(rows)});

    SetDrawableKind(DrawableGroup);
    size = s;

    m_firstSprite = m_children.size();
    sprites.clear();
    for (std::int32_t i = 0; i < spriteCount; ++i) {
        CPPtr<CPGameObject> child = new CPGameObject("explosion");
        CPPtr<CPSprite> sprite = new CPSprite(s - static_cast<float>(i) * d);
        sprite->SetMaterial(material);
        sprite->angle = kTwoPi * PRand01();
        ShowCell(*sprite, 0);
        sprite->SetOwner(child.Get());
        child->SetDrawable(sprite, DrawableSprite);
        child->SetStatic(false);
        child->SetPosition({0, 0, static_cast<float>(i) * h});
        AddChild(child);
        sprites.push_back(sprite);
    }

    CPPtr<CPGameObject> glowChild = new CPGameObject("explosion");
    glow = new CPSprite((s - static_cast<float>(n) * d) * 7);
    if (g_materialManager) glow->SetMaterial(g_materialManager->GetMaterial(24, "particle_light.fx", {glowTexture}));
    glow->SetOwner(glowChild.Get());
    glowChild->SetDrawable(glow, DrawableSprite);
    glowChild->SetStatic(false);
    glowChild->SetPosition({0, 0, 10});
    AddChild(glowChild);

    UpdateTransform();
    return CPWeaponObject::Init(parameters);
}

CPGameObject* CPExplosion::GetSpriteChild(std::size_t i) const
{
    const std::size_t index = m_firstSprite + i;
    return i < static_cast<std::size_t>(spriteCount) && index < m_children.size() ? m_children[index].Get() : nullptr;
}

CPGameObject* CPExplosion::GetGlowChild() const
{
    const std::size_t index = m_firstSprite + static_cast<std::size_t>(spriteCount);
    return index < m_children.size() ? m_children[index].Get() : nullptr;
}

void CPExplosion::Launch(const Vector3* position, const Vector3* launchDirection, float newDamageOverride,
                         CPPtr<CPGameObject> owner, const float* speedReference, bool launchHoming)
{
    (void)owner;
    (void)speedReference;
    const plat::Vec3 P = position ? plat::Vec3(*position) : plat::Vec3(m_position);
    const plat::Vec3 D = launchDirection ? plat::Vec3(*launchDirection) : plat::Vec3{0, 0, 0};
    const float s = size;

    // 1. Place, light, glow.
    SetPosition(P);
    frame = 0;
    elapsed = 0;
    blastLight.position = P - 0.5f * D;
    blastLight.diffuse = baseColour;
    if (CPGameObject* glowChild = GetGlowChild()) glowChild->SetVisible(true);

    CPParticlesManager* particles = g_particlesManager;

    // 2. Fire, at random points 0.9 sizes out.
    if (particles) {
        for (std::int32_t i = 0; i < fireCount; ++i) {
            ParticleDesc fire;
            fire.batchName = fireBatch;
            fire.position = P + plat::Vec3TransformNormal({0, 0, 0.9f * s}, RandomTurn());
            const float vx = 0.4f * PRand01() - 0.2f;
            const float vy = 0.4f * PRand01() - 0.2f;
            const float vz = 2.5f * PRand01() + 0.5f;
            fire.velocity = {vx, vy, vz};
            fire.size = 0.7f;
            fire.sizeChange = 1.8f * PRand01() + 5.4f;
            fire.lifetime = 0.4f * PRand01() + 0.5f;
            particles->Spawn(fire);
        }

        // 3. Smoke.
        for (std::int32_t i = 0; i < smokeCount; ++i) {
            ParticleDesc smoke;
            smoke.batchName = smokeBatch;
            const float px = PRand01() * s / 2 - s / 4;
            const float py = PRand01() * s / 2 - s / 4;
            const float pz = PRand01() * s / 2 - s / 4;
            smoke.position = P + plat::Vec3{px, py, pz};
            const float vx = 0.8f * PRand01() - 0.4f;
            const float vy = 0.8f * PRand01() - 0.4f;
            const float vz = 0.5f * PRand01() + 4.5f;
            smoke.velocity = {vx, vy, vz};
            smoke.acceleration = {0, 0, -2};
            smoke.size = 2.7f;
            smoke.sizeChange = 1.8f * PRand01() + 0.4f;
            smoke.lifetime = 2 * PRand01() + 2.2f;
            particles->Spawn(smoke);
        }
    }

    // 4. Debris: the direction's length carries the throw speed.
    if (CPWeaponsSystem* weapons = GetWeaponsSystem()) {
        const Vector3 from = P + plat::Vec3{0, 0, 0.5f};
        for (const std::string& record : thrownRecords) {
            const float speed = (0.4f * PRand01() + 0.8f) * throwSpeed * 0.5f;
            const Vector3 throwDirection = plat::Vec3TransformNormal({0, 0, speed}, RandomTurn());
            weapons->Create(record, &from, &throwDirection, -1, {}, nullptr, false);
        }
    }

    // 5. Damage and push.
    DamageArea(P, launchHoming);

    // 6. The scorch on the ground.
    if (particles) {
        ParticleDesc spot;
        spot.batchName = groundSpotBatch;
        spot.position = P;
        spot.velocity = {0, 0, kTwoPi * PRand01()};
        spot.size = 2 * s;
        spot.sizeChange = 1.8f * PRand01() + 0.4f;
        spot.lifetime = 120;
        spot.fade = true;
        particles->Spawn(spot);
    }

    // 7. The launch record, the turn and the sound.
    const Vector3 at = P;
    CPWeaponObject::Launch(&at, launchDirection, newDamageOverride, {}, nullptr, launchHoming);
}

bool CPExplosion::Sheltered(CPLevel& level, const Vector3& centre, CPGameObject& object, bool spareThePlayer)
{
    // The ray looks for the middle of the object's part boxes, not for its
    // position: a model's position is where it stands, on the bottom of its
    // boxes, and a ray from a blast on the ground to that point would run
    // along the ground, graze the object's lower edge and meet nothing, so
    // that whatever stands on the ground seemed sheltered from every blast
    // there. The depth and the push still measure from the position.
    const CPAabb& parts = object.GetPartsBox();
    plat::Vec3 target = object.GetPosition();
    if (parts.minimum.x <= parts.maximum.x && parts.minimum.y <= parts.maximum.y &&
        parts.minimum.z <= parts.maximum.z)
        target = (parts.minimum + parts.maximum) * 0.5f;
    plat::Vec3 toward = target - plat::Vec3(centre);
    const float length = plat::Vec3Length(toward);
    // At the middle of its own boxes nothing can stand in between.
    if (!(length > 1e-6f) || !std::isfinite(length)) return false;
    RayQuery query;
    query.origin = centre;
    query.direction = toward * (1.0f / length);
    query.length = length;
    const bool hit = spareThePlayer ? level.CrossRay(query) : level.CrossRayEx(query, true);
    return !hit || query.hitOwner.Get() != &object;
}

void CPExplosion::DamageArea(const Vector3& centre, bool spareThePlayer)
{
    CPLevel* level = GetLevel();
    if (!level) return;
    const float reach = 1.5f * size;
    // Held here: a damage may take an object out of the level's lists, or
    // set off a blast of its own whose area effect runs inside this one.
    CPLevel::ObjectList touched;
    level->CollectObjectsInSphere(centre, reach, touched, spareThePlayer, false, false);
    EnemyBrains* brains = CPGameObject::GetEnemyBrains();

    for (const CPPtr<CPGameObject>& object : touched) {
        const plat::Vec3 position = object->GetPosition();
        plat::Vec3 u = position - plat::Vec3(centre);
        const float dist = plat::Vec3Length(u);
        if (dist > 1e-6f && std::isfinite(dist)) {
            u = u * (1.0f / dist);
            if (Sheltered(*level, centre, *object, spareThePlayer)) continue;
        } else {
            // At the very centre nothing can shelter it; it is thrown up.
            u = {0, 0, 1};
        }

        if (mode == 0 && object->objectClass != 3) object->SetGibOnDeath(false);

        const plat::Vec3 e = HalfSizes(object->GetPartsBox());
        const float jx = PRand01() * e.x / 2 - e.x / 4;
        const float jy = PRand01() * e.y / 2 - e.y / 4;
        const float jz = PRand01() * e.z / 2 - e.z / 4;
        const plat::Vec3 pushPoint = position + plat::Vec3{jx, jy, jz};

        const float depth = reach - dist;
        CPPtr<CPPhysicData> data = object->GetPhysicData();
        if (data && data->rigidBody && !(brains && brains->IsWalker(object->GetAIEntity())))
            data->rigidBody->ApplyImpulse(u * (3 * impulseFactor * depth), pushPoint);

        const float amount = std::max(0.0f, depth * damageFactor);
        plat::Vec3 away{-u.x, -u.y, 0};
        const float flat = plat::Vec3Length(away);
        away = flat > 1e-6f ? away * (1.0f / flat) : plat::Vec3{0, 0, 0};
        object->Damage(position, away, amount, false, mode == 1, false);
    }
}

void CPExplosion::FaceCamera()
{
    CPLevel* level = GetLevel();
    if (!level) return;
    CPPtr<CPCamera> camera = level->GetCamera();
    if (!camera || !camera->GetPerspectiveCamera()) return;
    plat::Vec3 v = camera->GetPerspectiveCamera()->GetEye() - plat::Vec3(m_position);
    const float length = plat::Vec3Length(v);
    if (!(length > 1e-6f) || !std::isfinite(length)) return;
    v = v * (1.0f / length);
    const plat::Vec3 axis{v.y, -v.x, 0};
    if (plat::Vec3Length(axis) > 1e-6f)
        m_rotation = plat::QuaternionRotationAxis(axis, -std::acos(std::clamp(v.z, -1.0f, 1.0f)));
    else
        // Straight above or below: no turn, or a half turn about x.
        m_rotation = v.z > 0 ? plat::QuaternionIdentity() : plat::QuaternionRotationAxis({1, 0, 0}, 3.14159265f);
    m_boundsValid = false;
    m_dirty = true;
}

bool CPExplosion::Update()
{
    if (frame >= cellCount) return false;

    CPGameObject* glowChild = GetGlowChild();
    if (elapsed <= GlowTime) {
        const float k = 1 - 2.5f * elapsed;
        const int alpha = std::min(255, static_cast<int>(k * 256));
        if (glow) glow->colour = 0xFFFFFFu | static_cast<std::uint32_t>(alpha) << 24;
        blastLight.diffuse.r = k * baseColour.r;
        blastLight.diffuse.g = k * baseColour.g;
        blastLight.diffuse.b = k * baseColour.b;
        blastLight.specular.r = k * baseColour.r;
        blastLight.specular.g = k * baseColour.g;
        blastLight.specular.b = k * baseColour.b;
        // A full list of 30 takes no more this frame.
        if (g_render) g_render->AddLight(blastLight);
    } else if (glowChild) {
        glowChild->SetVisible(false);
    }

    FaceCamera();

    for (const CPPtr<CPSprite>& sprite : sprites)
        if (sprite) ShowCell(*sprite, frame);
    UpdateTransform();

    elapsed += g_frameTime;
    const double next = static_cast<double>(elapsed) * static_cast<double>(frameRate);
    frame = next >= static_cast<double>(cellCount) ? cellCount : static_cast<std::int32_t>(next);
    return true;
}

void CPExplosion::ShowCell(CPSprite& sprite, std::int32_t k) const
{
    // Columns and rows both below 0 count frames that have no cells.
    if (k < 0 || static_cast<std::size_t>(k) >= cells.size()) return;
    const std::array<float, 4>& cell = cells[static_cast<std::size_t>(k)];
    sprite.uStart = cell[0];
    sprite.vStart = cell[1];
    sprite.uEnd = cell[2];
    sprite.vEnd = cell[3];
}

CPPtr<CPWeaponObject> CPExplosion::Clone()
{
    CPPtr<CPExplosion> copy = new CPExplosion(GetName(), mode);
    CopyPrototypeFields(copy);
    copy->CopyFrom(this);
    CopyExplosionFields(*copy);
    return copy;
}

void CPExplosion::CopyExplosionFields(CPExplosion& copy) const
{
    copy.glowTexture = glowTexture;
    copy.thrownRecords = thrownRecords;
    copy.throwSpeed = throwSpeed;
    copy.impulseFactor = impulseFactor;
    copy.damageFactor = damageFactor;
    copy.cellCount = cellCount;
    copy.frameRate = frameRate;
    copy.spriteCount = spriteCount;
    copy.blastLight = blastLight;
    copy.baseColour = baseColour;
    copy.size = size;
    copy.groundSpotBatch = groundSpotBatch;
    copy.smokeBatch = smokeBatch;
    copy.smokeCount = smokeCount;
    copy.fireBatch = fireBatch;
    copy.fireCount = fireCount;
    copy.mode = mode;
    copy.frame = 0;
    copy.m_firstSprite = m_firstSprite;
    copy.sprites.clear();
    for (std::int32_t i = 0; i < spriteCount; ++i) {
        CPGameObject* child = copy.GetSpriteChild(static_cast<std::size_t>(i));
        copy.sprites.push_back(child ? dynamic_cast<CPSprite*>(child->GetDrawable()) : nullptr);
    }
    CPGameObject* glowChild = copy.GetGlowChild();
    copy.glow = glowChild ? dynamic_cast<CPSprite*>(glowChild->GetDrawable()) : nullptr;
    copy.cells = cells;
}

void CPExplosion::ListCreatedRecords(std::vector<std::string>& records) const
{
    records.insert(records.end(), thrownRecords.begin(), thrownRecords.end());
}
