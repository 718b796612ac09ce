#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <memory>

#include "scene/CPParticleSystem.h"
#include "scene/CPSpotBatch.h"
#include "ParticlesFixture.h"

namespace {

using ParticlesManagerTest = ParticlesFixture;

TEST_F(ParticlesManagerTest, ReadsTheFourFilesSkippingLinesThatNameNothing)
{
    // particles.dat: plain, mono, keyed, single, grid, both, huge, short;
    // the nameless line and the section line are skipped; spots.dat adds
    // stain and replaces both.
    EXPECT_EQ(m_manager->GetBatchCount(), 9u);
    EXPECT_EQ(m_manager->FindBatch(""), nullptr);
    EXPECT_EQ(m_manager->FindBatch("section"), nullptr);
    EXPECT_NE(dynamic_cast<CPSpotBatch*>(m_manager->FindBatch("both")), nullptr);
    EXPECT_EQ(dynamic_cast<CPSpotBatch*>(m_manager->FindBatch("plain")), nullptr);

    EXPECT_TRUE(m_manager->FindBatch("mono")->IsMono());
    EXPECT_FALSE(m_manager->FindBatch("plain")->IsMono());
    EXPECT_TRUE(m_manager->FindBatch("keyed")->IsKeyed());
    EXPECT_FALSE(m_manager->FindBatch("plain")->IsKeyed());
    EXPECT_TRUE(m_manager->FindBatch("grid")->HasGrid());
    EXPECT_EQ(m_manager->FindBatch("grid")->GetCellCount(), 8);
    EXPECT_FALSE(m_manager->FindBatch("plain")->HasGrid());
    // A grid of ten billion cells is not allocated; a line of one name
    // reads its missing counts as 0: neither has a grid.
    EXPECT_FALSE(m_manager->FindBatch("huge")->HasGrid());
    EXPECT_FALSE(m_manager->FindBatch("short")->HasGrid());

    EXPECT_EQ(m_manager->GetEmitterRecordCount(), 6u);
    const EmitterRecord* b = m_manager->FindEmitterRecord("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->batchName, "mono");
    EXPECT_FLOAT_EQ(b->lifetime, 1);
    EXPECT_FLOAT_EQ(b->size, 0.5f);
    EXPECT_TRUE(b->fade);
    EXPECT_FLOAT_EQ(b->jitter.y, 0.25f);
    EXPECT_FLOAT_EQ(m_manager->FindEmitterRecord("down")->direction.z, -3);
    EXPECT_EQ(m_manager->FindEmitterRecord("wide")->cone, 90);
    EXPECT_EQ(m_manager->FindEmitterRecord("missing"), nullptr);

    ASSERT_EQ(m_manager->GetFlameCount(), 2u);
    CPPtr<CPParticleSystem> flame = m_manager->CreateFlame(0);
    ASSERT_TRUE(flame);
    EXPECT_FLOAT_EQ(flame->GetEmissionInterval(), 0.5f);
    EXPECT_FLOAT_EQ(flame->GetLifetime(), 3);
    EXPECT_FLOAT_EQ(flame->GetSpareNumber(), 7);
    EXPECT_EQ(flame->GetEmitters().size(), 2u);
    EXPECT_FALSE(flame->IsRunning());
    EXPECT_EQ(flame->GetOwner(), nullptr);
    // Names without a record are skipped.
    EXPECT_EQ(m_manager->CreateFlame(1)->GetEmitters().size(), 1u);
    // A flame the file has no line for is none, not a read past the list.
    EXPECT_FALSE(m_manager->CreateFlame(2));
    EXPECT_FALSE(m_manager->CreateFlame(-1));
}

TEST_F(ParticlesManagerTest, WithoutAnyOfItsFilesTheManagerIsRefusedAndSpawnsNothing)
{
    const char* files[] = {"particles.dat", "spots.dat", "particlesystems.dat", "flames.dat"};
    for (const char* missing : files) {
        SCOPED_TRACE(missing);
        WriteData(kParticles, kSpots, kRecords, kFlames);
        ASSERT_TRUE(m_dir.Exists(std::string("Data/") + missing));
        std::remove((m_dir.Path() + "/Data/" + missing).c_str());
        m_manager = nullptr;
        CPManagedObject::CollectGarbage();
        m_manager = new CPParticlesManager();
        EXPECT_FALSE(m_manager->Start());
        EXPECT_FALSE(m_manager->IsRunning());
        // What the earlier files built stays; nothing is ever spawned.
        m_manager->Spawn(Desc("plain", 1));
        if (CPParticleBatch* plain = m_manager->FindBatch("plain")) {
            EXPECT_EQ(plain->GetParticleCount(), 0u);
        }
        EXPECT_TRUE(m_manager->GetLiveBatches().empty());
    }
}

TEST_F(ParticlesManagerTest, FilesThatYieldNoRecordsSayHowManyAndTheManagerStillRuns)
{
    // Each reader counts what its lines made; the manager names a file of
    // none in a warning (the log writes a text once a run, so the
    // end-to-end tests check the line) and runs without its records.
    EXPECT_EQ(m_manager->ReadBatches("", false), 0u);
    EXPECT_EQ(m_manager->ReadBatches("// none\n\n\"\" a.tga b.fx\n", true), 0u);
    EXPECT_EQ(m_manager->ReadBatches(kParticles, false), 8u);  // its eight named lines
    EXPECT_EQ(m_manager->ReadEmitterRecords("\"\" plain 1\n"), 0u);
    EXPECT_EQ(m_manager->ReadFlames("// no flames\n"), 0u);
    EXPECT_EQ(m_manager->ReadFlames(";;;\n"), 1u);  // a line naming nothing is still a flame

    WriteData("", kSpots, kRecords, "// no flames\n");
    m_manager = new CPParticlesManager();
    EXPECT_TRUE(m_manager->Start());
    EXPECT_EQ(m_manager->GetFlameCount(), 0u);
}

TEST_F(ParticlesManagerTest, LiveBatchesJoinOnSpawnAndLeaveWhenEmpty)
{
    m_manager->Spawn(Desc("nothing", 1));  // names no batch: dropped
    EXPECT_TRUE(m_manager->GetLiveBatches().empty());

    m_manager->Spawn(Desc("mono", 0.25f));
    m_manager->Spawn(Desc("plain", 1));
    m_manager->Spawn(Desc("mono", 0.25f));
    ASSERT_EQ(m_manager->GetLiveBatches().size(), 2u);
    EXPECT_EQ(m_manager->GetLiveBatches()[0].Get(), m_manager->FindBatch("mono"));
    EXPECT_EQ(m_manager->GetLiveBatches()[1].Get(), m_manager->FindBatch("plain"));

    // The short-lived particles age past their life, then go with their
    // batch in the update that finds it empty.
    Step(0.3f);
    EXPECT_EQ(m_manager->GetLiveBatches().size(), 2u);
    Step(0.1f);
    ASSERT_EQ(m_manager->GetLiveBatches().size(), 1u);
    EXPECT_EQ(m_manager->GetLiveBatches()[0].Get(), m_manager->FindBatch("plain"));
    EXPECT_EQ(m_manager->FindBatch("mono")->GetParticleCount(), 0u);

    // Back at the end of the list.
    m_manager->Spawn(Desc("mono", 1));
    EXPECT_EQ(m_manager->GetLiveBatches()[1].Get(), m_manager->FindBatch("mono"));

    m_manager->Clear();
    EXPECT_TRUE(m_manager->GetLiveBatches().empty());
    EXPECT_EQ(m_manager->FindBatch("plain")->GetParticleCount(), 0u);
    EXPECT_FALSE(m_manager->FindBatch("plain")->HoldsParticles());
    m_manager->Spawn(Desc("plain", 1));
    EXPECT_EQ(m_manager->GetLiveBatches().size(), 1u);
}

TEST_F(ParticlesManagerTest, ASpawnKeepsItsCallbackButNotItsChainsCallbacks)
{
    struct Counter : CPManagedObject {
        std::uint32_t GetObjectSize() override { return sizeof(*this); }
        std::string GetTypeName() override { return "Counter"; }
        int calls = 0;
    };
    CPPtr<Counter> counter = new Counter();
    ParticleDesc desc = Desc("plain", 1);
    desc.position = {1, 2, 3};
    desc.callbackObject = counter;
    // Ends the particle at its second call, as a flame that hits something.
    desc.callback = [](CPManagedObject* object, Particle& particle) {
        if (++static_cast<Counter*>(object)->calls == 2) particle.age = 1000;
    };
    desc.chained = std::make_unique<ParticleDesc>(Desc("mono", 1));
    desc.chained->callback = desc.callback;

    ParticleDesc copy = desc;
    EXPECT_EQ(copy.callback, nullptr);
    EXPECT_FALSE(copy.callbackObject);
    ASSERT_TRUE(copy.chained);
    EXPECT_EQ(copy.chained->callback, nullptr);
    EXPECT_EQ(copy.chained->batchName, "mono");

    m_manager->Spawn(desc);
    const Particle& spawned = m_manager->FindBatch("plain")->GetParticles().at(0);
    EXPECT_EQ(spawned.callbackObject.Get(), counter.Get());
    EXPECT_FLOAT_EQ(spawned.spawnPosition.y, 2);
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(counter->calls, 2);
    Step(0.1f);  // age 1000 is past the life: gone, not called again
    EXPECT_EQ(counter->calls, 2);
    EXPECT_EQ(m_manager->FindBatch("plain")->GetParticleCount(), 0u);
}

}  // namespace

namespace {

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The demo's own files: every flame the game may ask for burns, every
// record names a batch, and every batch's texture and effect ship.
TEST_F(ParticlesManagerTest, TheDemoDataHoldsTogether)
{
    const std::string source = VEXMOOR_SOURCE_DIR "/data/";
    WriteData(Slurp(source + "particles.dat").c_str(), Slurp(source + "spots.dat").c_str(),
              Slurp(source + "particlesystems.dat").c_str(), Slurp(source + "flames.dat").c_str());
    m_manager = nullptr;
    CPManagedObject::CollectGarbage();
    m_manager = new CPParticlesManager();
    ASSERT_TRUE(m_manager->Start());

    ASSERT_GE(m_manager->GetFlameCount(), 4u);
    for (std::int32_t i = 0; i < 4; ++i) {
        CPPtr<CPParticleSystem> flame = m_manager->CreateFlame(i);
        ASSERT_TRUE(flame);
        EXPECT_FALSE(flame->GetEmitters().empty()) << "flame " << i;
        EXPECT_GT(flame->GetEmissionInterval(), 0) << "flame " << i;
        for (const EmitterRecord& record : flame->GetEmitters())
            EXPECT_NE(m_manager->FindBatch(record.batchName), nullptr) << record.batchName;
    }
    for (const char* kind : {"fire", "smoke", "spark", "dust", "blood", "gilze", "firethrower"}) {
        EXPECT_NE(m_manager->FindBatch(kind), nullptr) << kind;
        EXPECT_EQ(dynamic_cast<CPSpotBatch*>(m_manager->FindBatch(kind)), nullptr) << kind;
    }
    for (const char* stain : {"blood_stain", "oil_stain", "scorch"})
        EXPECT_NE(dynamic_cast<CPSpotBatch*>(m_manager->FindBatch(stain)), nullptr) << stain;

    // The files each line names, in the assembled game folder.
    for (const char* file : {"particles.dat", "spots.dat"}) {
        std::istringstream lines(Slurp(source + file));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty() || line.rfind("//", 0) == 0) continue;
            std::istringstream fields(line);
            std::string name, texture, effect;
            fields >> name >> texture >> effect;
            EXPECT_TRUE(std::filesystem::exists(VEXMOOR_GAME_DIR "/Data/Textures/" + texture)) << texture;
            EXPECT_TRUE(std::filesystem::exists(source + "Effects/" + effect)) << effect;
        }
    }
}

}  // namespace
