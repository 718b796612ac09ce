#include "scene/CPParticleSystem.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/CPGlobalTimer.h"
#include "core/CPObb.h"
#include "core/CPRandom.h"
#include "game/CPGameObject.h"
#include "platform/math/Matrix.h"
#include "scene/CPParticlesManager.h"

namespace {

constexpr float kDegree = 0.017453292f;

float Random01()
{
    return static_cast<float>(PRand()) / static_cast<float>(P_RAND_MAX);
}

}  // namespace

CPParticleSystem::CPParticleSystem(CPGameObject* owner, const std::vector<std::string>& emitterNames)
    : m_emitterNames(emitterNames), m_owner(owner)
{
    for (const std::string& name : emitterNames) AddEmitter(name);
}

CPParticleSystem::CPParticleSystem(CPGameObject* owner, const std::string& emitterName) : m_owner(owner)
{
    AddEmitter(emitterName);
}

void CPParticleSystem::AddEmitter(const std::string& name)
{
    const EmitterRecord* found = g_particlesManager ? g_particlesManager->FindEmitterRecord(name) : nullptr;
    if (!found) return;
    EmitterRecord record = *found;
    const double length = Vector3::Length(record.direction);
    // A zero or garbled direction would give every particle a NaN
    // velocity; such a record emits straight up.
    if (length > 0 && std::isfinite(length)) record.direction.DivideBy(static_cast<float>(length));
    else record.direction = Vector3::UnitZ;
    m_emitters.push_back(std::move(record));
}

bool CPParticleSystem::Start()
{
    m_timeSinceEmission = 0;
    m_elapsed = 0;
    m_timeSinceWreckStep = 1.0f;
    m_wreckSteps = 0;
    return CPTask::Start();
}

CPPtr<CPTask> CPParticleSystem::Clone()
{
    return CloneSystem();
}

CPPtr<CPParticleSystem> CPParticleSystem::CloneSystem()
{
    CPPtr<CPParticleSystem> copy = new CPParticleSystem(m_owner, m_emitterNames);
    copy->m_emissionInterval = m_emissionInterval;
    copy->m_lifetime = m_lifetime;
    copy->m_spareNumber = m_spareNumber;
    copy->m_emitters = m_emitters;
    return copy;
}

bool CPParticleSystem::Ages() const
{
    if (!m_owner) return true;
    CPPtr<CPGameObject> target = m_owner->GetScriptOwner();
    return !(target && target->objectClass == 3 && target->health > 0);
}

void CPParticleSystem::Update()
{
    const float dt = g_frameTime;
    const float elapsedBefore = m_elapsed;
    m_timeSinceEmission += dt;
    const bool ages = Ages();

    // An interval of 0 or less emits nothing: it would never be used up.
    if (m_emissionInterval > 0 && m_timeSinceEmission > m_emissionInterval) {
        // The emissions due are the intervals that fit strictly below the
        // time gathered; the remainder carries over. Counted, not
        // subtracted one by one, so that a long stall cannot hang the frame.
        const double interval = m_emissionInterval;
        const double due = std::ceil(static_cast<double>(m_timeSinceEmission) / interval) - 1;
        const std::int64_t count = due < 1e15 ? static_cast<std::int64_t>(due) : std::int64_t{1000000000000000};
        double remainder = std::fmod(static_cast<double>(m_timeSinceEmission), interval);
        if (remainder <= 0) remainder = interval;

        const std::int64_t emitted = count < kMaxEmissionsPerUpdate ? count : kMaxEmissionsPerUpdate;
        for (std::int64_t i = 0; i < emitted; ++i) {
            if (ages) m_elapsed += m_emissionInterval;
            m_timeSinceWreckStep += m_emissionInterval;
            EmitParticle();
            if (m_lifetime > 0 && m_elapsed > m_lifetime && ages) Stop();
        }
        if (count > emitted) {
            const float skipped = static_cast<float>(static_cast<double>(count - emitted) * interval);
            if (ages) m_elapsed += skipped;
            m_timeSinceWreckStep += skipped;
            if (m_lifetime > 0 && m_elapsed > m_lifetime && ages) Stop();
        }
        m_timeSinceEmission = static_cast<float>(remainder);
    } else if (m_emissionInterval <= 0 && m_lifetime > 0 && m_elapsed + dt > m_lifetime && ages) {
        Stop();
    }

    if (m_wreck) {
        const float threshold = (Random01() + 1) * 0.1f;
        if (threshold < m_timeSinceWreckStep && m_wreckSteps < 2 + PRand() % 2) {
            if (m_owner) {
                // The wreck shakes: its damaged look, an explosion, a tilt
                // and a sinking.
                CPPtr<CPGameObject> wreck = m_owner->GetScriptOwner();
                wreck->ShowDestruction();
                wreck->SinkAndTilt();
            }
            m_timeSinceWreckStep = 0;
            ++m_wreckSteps;
        }
    }

    // The emissions above used up whole intervals; in all, a frame ages the
    // system by exactly its frame time.
    if (ages) m_elapsed = elapsedBefore + dt;
}

void CPParticleSystem::EmitParticle()
{
    ParticleDesc head;
    std::unique_ptr<ParticleDesc>* tail = nullptr;
    for (std::size_t i = 0; i < m_emitters.size(); ++i) {
        if (i == 0) {
            head = BuildParticleDesc(m_emitters[i], true);
            tail = &head.chained;
        } else {
            *tail = std::make_unique<ParticleDesc>(BuildParticleDesc(m_emitters[i], false));
            tail = &(*tail)->chained;
        }
    }
    // A system without emitters spawns an empty description, which names
    // no batch and so is dropped.
    if (g_particlesManager) g_particlesManager->Spawn(head);
}

ParticleDesc CPParticleSystem::BuildParticleDesc(const EmitterRecord& record, bool first)
{
    ParticleDesc desc;
    desc.batchName = record.batchName;
    desc.acceleration = record.acceleration;
    desc.size = record.size;
    desc.sizeChange = record.sizeChange;
    desc.lifetime = record.lifetime;
    desc.fade = record.fade;

    desc.position.x = (2 * Random01() - 1) * record.jitter.x;
    desc.position.y = (2 * Random01() - 1) * record.jitter.y;
    desc.position.z = (2 * Random01() - 1) * record.jitter.z;

    const plat::Matrix world = m_owner ? m_owner->GetWorldMatrix() : plat::MatrixIdentity();
    // Later stages stay offsets from the particle that spawns them.
    if (first) desc.position = desc.position + Vector3(world.m[3][0], world.m[3][1], world.m[3][2]);

    const float azimuth = static_cast<float>(PRand() % 360) * kDegree;
    const std::int32_t halfCone = record.cone / 2;
    const float cone = halfCone == 0 ? 0.0f : static_cast<float>(PRand() % std::abs(halfCone)) * kDegree;

    // Within the cone about +Z at a random azimuth...
    const float speed = record.speed;
    plat::Vec3 v{speed * std::sin(cone) * std::cos(azimuth), speed * std::sin(cone) * std::sin(azimuth),
                 speed * std::cos(cone)};

    // ...then +Z turned onto the direction, about Z × d through their angle.
    const Vector3& d = record.direction;
    const float cosine = std::fmax(-1.0f, std::fmin(1.0f, d.z));
    const float axisLength = std::sqrt(d.x * d.x + d.y * d.y);
    if (axisLength > 0) {
        const plat::Vec3 k{-d.y / axisLength, d.x / axisLength, 0};
        const float angle = std::acos(cosine);
        const float c = std::cos(angle), s = std::sin(angle);
        const plat::Vec3 cross{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
        const float dot = k.x * v.x + k.y * v.y + k.z * v.z;
        v = {v.x * c + cross.x * s + k.x * dot * (1 - c), v.y * c + cross.y * s + k.y * dot * (1 - c),
             v.z * c + cross.z * s + k.z * dot * (1 - c)};
    } else if (cosine < 0) {
        v = {-v.x, -v.y, -v.z};
    }

    desc.velocity = plat::Vec3TransformNormal(v, world);
    return desc;
}

CPPtr<CPGameObject> CreateParticleSystemObject(const std::vector<std::string>& emitterNames, float interval,
                                               const std::string& name)
{
    CPPtr<CPGameObject> object = new CPGameObject(name);
    CPPtr<CPParticleSystem> system = new CPParticleSystem(object.Get(), emitterNames);
    system->SetEmissionInterval(interval);
    object->SetDrawable(system, DrawableParticles);
    object->SetShadow(false);
    object->SetObb(CPObb({0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0}));
    return object;
}
