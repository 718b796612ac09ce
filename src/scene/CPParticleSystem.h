#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/CPPtr.h"
#include "core/CPTask.h"
#include "scene/EmitterRecord.h"
#include "scene/ParticleDesc.h"

class CPGameObject;

// A task that emits particles at a game object at a fixed interval (fire
// and smoke on models, the flames of burning objects, enemy smoke). Each
// emission is one chain of descriptions, one stage per emitter record: a
// particle of the first stage spawns one of the second at half its life,
// and so on. It is the drawable of kind 4 of its object: the object's
// activation adds it to the kernel, the deactivation stops it.
class CPParticleSystem : public CPTask {
public:
    CPParticleSystem(CPGameObject* owner, const std::vector<std::string>& emitterNames);
    CPParticleSystem(CPGameObject* owner, const std::string& emitterName);

    std::uint32_t GetObjectSize() override { return 96; }
    std::string GetTypeName() override { return "CPParticleSystem"; }

    bool Start() override;
    void Suspend() override {}
    void Update() override;
    void Resume() override {}
    int GetKind() override { return 1; }
    CPPtr<CPTask> Clone() override;
    // The same copy, typed: same owner, names, numbers and emitters; fresh
    // timers, no wreck, not running.
    CPPtr<CPParticleSystem> CloneSystem();

    void EmitParticle();
    ParticleDesc BuildParticleDesc(const EmitterRecord& record, bool first);

    void SetOwner(CPGameObject* owner) { m_owner = owner; }
    CPGameObject* GetOwner() const { return m_owner; }
    void SetEmissionInterval(float seconds) { m_emissionInterval = seconds; }
    float GetEmissionInterval() const { return m_emissionInterval; }
    // 0 or less: endless.
    void SetLifetime(float seconds) { m_lifetime = seconds; }
    float GetLifetime() const { return m_lifetime; }
    void SetSpareNumber(float value) { m_spareNumber = value; }
    float GetSpareNumber() const { return m_spareNumber; }
    // Set when the object it burns on is destroyed: the wreck shakes.
    void SetWreck(bool wreck) { m_wreck = wreck; }
    bool IsWreck() const { return m_wreck; }
    std::int32_t GetWreckSteps() const { return m_wreckSteps; }
    float GetElapsed() const { return m_elapsed; }
    float GetTimeSinceEmission() const { return m_timeSinceEmission; }
    const std::vector<EmitterRecord>& GetEmitters() const { return m_emitters; }
    const std::vector<std::string>& GetEmitterNames() const { return m_emitterNames; }

    // Emissions one update makes at most; the time of any further ones due
    // (a long stall, a tiny interval) is consumed without emitting.
    static constexpr std::int64_t kMaxEmissionsPerUpdate = 64;

private:
    void AddEmitter(const std::string& name);
    // Whether the system uses up its lifetime: not while it burns on a
    // destructible structure that still stands.
    bool Ages() const;

    std::vector<EmitterRecord> m_emitters;
    std::vector<std::string> m_emitterNames;
    float m_timeSinceEmission = 0;
    float m_emissionInterval = 0.5f;
    float m_lifetime = -1;
    float m_elapsed = 0;
    float m_spareNumber = 0;
    std::int32_t m_wreckSteps = 0;
    float m_timeSinceWreckStep = 1.0f;
    bool m_wreck = false;
    // Not counted: the object holds its particle system.
    CPGameObject* m_owner = nullptr;
};

// The model loader's way to a free-standing particle-system object: a game
// object named "psystem" drawing a system of these emitters, without a
// shadow, with a half-unit box around its origin.
CPPtr<CPGameObject> CreateParticleSystemObject(const std::vector<std::string>& emitterNames, float interval,
                                               const std::string& name = "psystem");
