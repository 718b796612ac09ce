/*
 * Writes four particle data files into the scratch folder, putting the fuzzed bytes in place of
 * the one whose path contains the given name, so the manager always starts on a known mix of valid
 * text and one fuzzed file. The manager, its flames and the fill buffers live in an inner scope,
 * so their references are dropped before the garbage collection at the end. The global frame time
 * is set only for the run and put back to 0 afterwards.
 */
#pragma once
// The particles manager started on one fuzzed data file beside small valid
// ones, then every batch given particles that are updated and filled, and
// every flame cloned and run for a few frames.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "core/CPGlobalTimer.h"
#include "core/CPManagedObject.h"
#include "scene/CPParticleSystem.h"
#include "scene/CPParticlesManager.h"

namespace fuzz {

inline void RunParticleFiles(const char* fuzzedFile, const std::uint8_t* data, std::size_t size)
{
    InScratchFolder scratch;
    const char* const files[4][2] = {
        {"Data/particles.dat", "fire t.tga e.fx 2 2 1 0 2 0:1:1:1:1,1:0:0:0:2\nsmoke t.tga e.fx 1 1 1 1 1\n"},
        {"Data/spots.dat", "stain t.tga e.fx 2 2 1 0 0\n"},
        {"Data/particlesystems.dat", "a fire 1 0.5 0.1 1 2 30 0 0 1 0 0 1 0.1 0.1 0.1\n"
                                     "b smoke 2 0.5 0.1 1 2 30 0 0 1 0 0 1 0.1 0.1 0.1\n"},
        {"Data/flames.dat", "a,b;0.1;2;0\n"},
    };
    for (const auto& file : files) {
        const std::string path = file[0];
        if (path.find(fuzzedFile) != std::string::npos) WriteInput(file[0], data, size);
        else WriteInput(file[0], reinterpret_cast<const std::uint8_t*>(file[1]), std::string(file[1]).size());
    }

    {
        CPPtr<CPParticlesManager> manager = new CPParticlesManager();
        if (manager->Start()) {
            g_frameTime = 0.3f;
            std::vector<CPVertex> vertices;
            std::vector<std::uint16_t> indices;
            std::vector<CPPtr<CPParticleSystem>> flames;
            // Index -1 and indices past the flames read are tried too; only a non-empty result is
            // started and kept.
            for (std::int32_t i = -1; i < 8; ++i)
                if (CPPtr<CPParticleSystem> flame = manager->CreateFlame(i)) {
                    flame->Start();
                    flames.push_back(flame);
                }
            for (int frame = 0; frame < 4; ++frame) {
                for (const CPPtr<CPParticleSystem>& flame : flames) flame->Update();
                for (const char* batch : {"fire", "smoke", "stain"}) {
                    ParticleDesc desc;
                    desc.batchName = batch;
                    // Frame 0 gives lifetime 0 and a velocity x of -2, and frame 3 gives 1.5 and
                    // 7, so zero and negative values reach Spawn.
                    desc.lifetime = 0.5f * frame;
                    desc.size = 1;
                    desc.fade = frame & 1;
                    desc.velocity = {static_cast<float>(frame * 3 - 2), 0, 1};
                    manager->Spawn(desc);
                }
                manager->Update();
                for (const CPPtr<CPParticleBatch>& batch : manager->GetLiveBatches()) {
                    // The buffers are resized to each batch's own counts just before Fill writes
                    // into them.
                    vertices.resize(static_cast<std::size_t>(batch->GetVertexCount()));
                    indices.resize(static_cast<std::size_t>(batch->GetIndexCount()));
                    batch->Fill(vertices.data(), indices.data(), 0);
                }
            }
        }
    }
    // This runs after the manager's scope has closed, so what it held can be reclaimed before the
    // next input.
    CPManagedObject::CollectGarbage();
    g_frameTime = 0;
}

}  // namespace fuzz
