/*
 * Writes four data files into a scratch folder before each particles test and starts a fresh
 * CPParticlesManager on them. The files hold particle batches, spot batches, emitter records and
 * flames. Tests drive time through Step or g_frameTime, build descriptions with Desc and read a
 * batch's render output with Vertices. TearDown drops the manager, collects garbage and resets the
 * global frame time and game camera so no state reaches the next test.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "core/CPRandom.h"
#include "Render/CPPerspectiveCamera.h"
#include "scene/CPParticlesManager.h"
#include "Render/CPVertex.h"
#include "support/ScratchDir.h"

// A particles manager started on small data files of the tests' own, in a
// scratch folder, with no renderer and no materials.
class ParticlesFixture : public ::testing::Test {
protected:
    // The comment line, the section line and the nameless line yield no batch; short has only a
    // name, and huge asks for a 100000 by 100000 grid.
    static constexpr const char* kParticles =
        "// name texture effect columns rows extra mono offset keys\n"
        "plain tex.tga flat.fx 1 1 1 0 0\n"
        "mono tex.tga flat.fx 1 1 1 1 0\n"
        "keyed tex.tga flat.fx 1 1 1 0 0 1:0:0:0:1,0.5:1:0:0:2,0:1:1:0:4\n"
        "single tex.tga flat.fx 1 1 1 0 0 0.5:1:0.5:0:3\n"
        "grid tex.tga flat.fx 4 2 1 0 0\n"
        "both tex.tga flat.fx 1 1 1 0 0\n"
        "\"\" tex.tga flat.fx 1 1 1 0 0\n"
        "[section]\n"
        "huge tex.tga flat.fx 100000 100000 1 0 0\n"
        "short\n";
    // both repeats a particles name; the manager test expects this spot version to win.
    static constexpr const char* kSpots =
        "stain tex.tga flat.fx 2 2 1 0 0\n"
        "both tex.tga flat.fx 1 1 1 0 0\n";
    // After the batch come six single values, then three each for direction, acceleration and
    // jitter.
    static constexpr const char* kRecords =
        "// name batch lifetime size change fade speed cone dir acc jitter\n"
        "a plain 1 0.5 0 1 0 0 0 0 1 0 0 0 0 0 0\n"
        "b mono 1 0.5 0 1 0 0 0 0 1 0 0 0 0.25 0.25 0.25\n"
        "along plain 1 0.5 0 1 10 0 2 0 0 0 0 0 0 0 0\n"
        "down plain 1 0.5 0 1 10 0 0 0 -3 0 0 0 0 0 0\n"
        "wide plain 1 0.5 0 1 10 90 0 1 0 0 0 0 0 0 0\n"
        "still plain 1 0.5 0 1 10 0 0 0 0 0 0 0 0 0 0\n"
        "\"\" plain 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n";
    // Names split by commas, then interval, lifetime and a spare number, split by semicolons;
    // missing has no record.
    static constexpr const char* kFlames =
        "a,b;0.5;3;7\n"
        "a,missing;0.25;0;0\n";

    void SetUp() override
    {
        WriteData(kParticles, kSpots, kRecords, kFlames);
        PSRand(1);
        g_frameTime = 0;
        g_gameCamera = nullptr;
        m_manager = new CPParticlesManager();
        // Start fails if any of the four files is missing.
        ASSERT_TRUE(m_manager->Start());
    }
    void TearDown() override
    {
        m_manager = nullptr;
        CPManagedObject::CollectGarbage();
        g_frameTime = 0;
        g_gameCamera = nullptr;
    }

    void WriteData(const char* particles, const char* spots, const char* records, const char* flames)
    {
        // A null argument leaves that file as it is, so a test can rewrite only some before
        // starting a new manager.
        if (particles) m_dir.Write("Data/particles.dat", particles);
        if (spots) m_dir.Write("Data/spots.dat", spots);
        if (records) m_dir.Write("Data/particlesystems.dat", records);
        if (flames) m_dir.Write("Data/flames.dat", flames);
    }

    // One manager update of dt seconds.
    void Step(float dt)
    {
        g_frameTime = dt;
        m_manager->Update();
    }

    static ParticleDesc Desc(const char* batch, float lifetime, bool fade = true)
    {
        ParticleDesc desc;
        desc.batchName = batch;
        desc.lifetime = lifetime;
        desc.size = 1;
        desc.fade = fade;
        return desc;
    }

    // What the batch writes for the render queue.
    static std::vector<CPVertex> Vertices(CPParticleBatch* batch, std::vector<std::uint16_t>* indices = nullptr,
                                          std::uint16_t first = 0)
    {
        // Buffers are sized by the batch's own counts before Fill writes them; indices are copied
        // out only on request.
        std::vector<CPVertex> vertices(static_cast<std::size_t>(batch->GetVertexCount()));
        std::vector<std::uint16_t> written(static_cast<std::size_t>(batch->GetIndexCount()));
        batch->Fill(vertices.data(), written.data(), first);
        if (indices) *indices = written;
        return vertices;
    }

    ScratchDir m_dir;
    CPPtr<CPParticlesManager> m_manager;
};
