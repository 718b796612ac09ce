#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/CPPtr.h"
#include "core/CPStringMap.h"
#include "core/CPTask.h"
#include "scene/CPParticleBatch.h"
#include "scene/EmitterRecord.h"
#include "scene/ParticleDesc.h"

class CPParticleSystem;
class RecordFaults;

// The one task that owns every particle: it reads the particle data files,
// keeps the named batches, the emitter records and the flame templates,
// takes spawns from every effect and, each frame, advances the batches that
// hold particles and hands them to the render queue.
class CPParticlesManager : public CPTask {
public:
    CPParticlesManager();
    ~CPParticlesManager() override;

    std::uint32_t GetObjectSize() override { return 84; }
    std::string GetTypeName() override { return "CPParticlesManager"; }

    // Reads particles.dat, spots.dat, particlesystems.dat and flames.dat
    // from Data, in that order; false as soon as one cannot be loaded.
    bool Start() override;
    void Suspend() override {}
    void Update() override;
    void Resume() override {}
    int GetKind() override { return 1; }

    // Starts one particle; batch names that name no batch are ignored, and
    // so is everything while the manager is not running.
    void Spawn(const ParticleDesc& desc);
    // Removes every particle of every batch.
    void Clear();
    // A stopped copy of the index-th line of flames.dat; empty for an index
    // the file has no line for.
    CPPtr<CPParticleSystem> CreateFlame(std::int32_t index);
    // The record of that name, or null.
    const EmitterRecord* FindEmitterRecord(std::string_view name) const;

    // The readers of the four files, each given the file's whole text;
    // each answers how many records its lines made.
    std::size_t ReadBatches(std::string_view text, bool spots);
    std::size_t ReadEmitterRecords(std::string_view text);
    std::size_t ReadFlames(std::string_view text);

    CPParticleBatch* FindBatch(std::string_view name);
    std::size_t GetBatchCount() const { return m_batches.Size(); }
    std::size_t GetEmitterRecordCount() const { return m_records.Size(); }
    std::size_t GetFlameCount() const { return m_flames.size(); }
    const std::vector<CPPtr<CPParticleBatch>>& GetLiveBatches() const { return m_liveBatches; }

    // Material types are the particle line's offset plus these.
    static constexpr std::int32_t kParticleTypeBase = 22;
    static constexpr std::int32_t kSpotTypeBase = 20;

private:
    bool ReadFile(const char* fileName, std::size_t (CPParticlesManager::*reader)(std::string_view));
    std::size_t ReadParticleFile(std::string_view text) { return ReadBatches(text, false); }
    std::size_t ReadSpotFile(std::string_view text) { return ReadBatches(text, true); }
    // Counts a line in the file's faults unless it has count fields with
    // numbers from firstNumber up to endNumber.
    void Check(const std::vector<std::string>& tokens, std::size_t count, std::size_t firstNumber,
               std::size_t endNumber, const std::string& line);

    std::vector<CPPtr<CPParticleSystem>> m_flames;
    CPStringMap<CPPtr<CPParticleBatch>> m_batches{100};
    // The batches that hold particles, in the order they became live.
    std::vector<CPPtr<CPParticleBatch>> m_liveBatches;
    CPStringMap<EmitterRecord> m_records{100};
    RecordFaults* m_faults = nullptr;  // of the file being read
};

extern CPParticlesManager* g_particlesManager;
