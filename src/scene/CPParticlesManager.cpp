/*
 * Loads the particle data and runs every particle. Start reads four text files through ReadFile,
 * which points m_faults at a fault list for the file so that each reader's Check calls can record
 * malformed lines. The lines fill the named batches, the emitter records and the flame templates.
 * Spawn puts a particle into its batch and appends the batch to the live list when it was empty.
 * Update advances the live batches, queues those still holding particles for drawing and drops the
 * rest. The constructor publishes the manager through g_particlesManager, and the destructor
 * withdraws it only if it is still the one published.
 */
#include "scene/CPParticlesManager.h"

#include <algorithm>
#include <utility>

#include "core/CPLog.h"
#include "core/CPResult.h"
#include "core/TruncToInt.h"
#include "files/CPFileReader.h"
#include "files/CPLineReader.h"
#include "files/CPTokenizer.h"
#include "files/RecordFaults.h"
#include "files/StringUtils.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "Render/CPRenderBlock.h"
#include "scene/CPParticleSystem.h"
#include "scene/CPSpotBatch.h"

CPParticlesManager* g_particlesManager = nullptr;

namespace {

// The fields of one line, split at the delimiter with quotes honoured.
std::vector<std::string> Tokens(std::string_view line, std::string_view delimiter, bool quotes)
{
    std::vector<std::string> tokens;
    CPTokenizer tokenizer(line, delimiter, quotes);
    std::string token;
    while (tokenizer.NextToken(token)) tokens.push_back(token);
    return tokens;
}

// Missing fields read as the empty text, and so as 0.
const std::string& Field(const std::vector<std::string>& tokens, std::size_t index)
{
    static const std::string empty;
    return index < tokens.size() ? tokens[index] : empty;
}

float FloatField(const std::vector<std::string>& tokens, std::size_t index)
{
    return ParseFloat(Field(tokens, index));
}

std::int32_t IntField(const std::vector<std::string>& tokens, std::size_t index)
{
    return ParseInt(Field(tokens, index));
}

// Each meaningful line of a text; section lines name nothing here. Answers
// how many lines f took as a record.
template <class F>
std::size_t ForEachLine(std::string_view text, F&& f)
{
    std::size_t records = 0;
    CPLineReader lines(text.data(), text.size());
    std::string line;
    while (lines.ReadLine(line))
        if (lines.IsPlainLine() && f(line)) ++records;
    return records;
}

}  // namespace

CPParticlesManager::CPParticlesManager()
{
    g_particlesManager = this;
}

CPParticlesManager::~CPParticlesManager()
{
    m_records.Clear();
    m_liveBatches.clear();
    m_batches.Clear();
    m_flames.clear();
    if (g_particlesManager == this) g_particlesManager = nullptr;
}

void CPParticlesManager::Check(const std::vector<std::string>& tokens, std::size_t count, std::size_t firstNumber,
                               std::size_t endNumber, const std::string& line)
{
    // Outside ReadFile there is no fault list, and nothing is recorded.
    if (!m_faults) return;
    // For example, Check(tokens, 8, 3, 8) passes a line only when it has at least 8 fields and
    // fields 3 to 7 all read as numbers; the loop stops at the first failure.
    bool reads = tokens.size() >= count;
    for (std::size_t i = firstNumber; i < endNumber && reads; ++i) reads = RecordFaults::IsNumberField(tokens[i]);
    m_faults->Add(reads, line);
}

bool CPParticlesManager::ReadFile(const char* fileName, std::size_t (CPParticlesManager::*reader)(std::string_view))
{
    CPFileReader file(fileName, false);
    if (FAILED(file.Load())) {
        GetLog()->Write(0, "The particle data file %s could not be read\n", fileName);
        return false;
    }
    RecordFaults faults(fileName);
    m_faults = &faults;
    // A file that loads but yields no record is only logged, not treated as a failure, so Start
    // goes on with the next file.
    if ((this->*reader)(file.GetText()) == 0) LogNoRecords(fileName);
    else faults.Report();
    // Reset before returning, because the fault list is a local that ends here.
    m_faults = nullptr;
    return true;
}

bool CPParticlesManager::Start()
{
    // Flames last: their lines name emitter records.
    if (!ReadFile("Data\\particles.dat", &CPParticlesManager::ReadParticleFile)) return false;
    // Spots are read after particles into the same map, so a spot line replaces any particle batch
    // of the same name.
    if (!ReadFile("Data\\spots.dat", &CPParticlesManager::ReadSpotFile)) return false;
    if (!ReadFile("Data\\particlesystems.dat", &CPParticlesManager::ReadEmitterRecords)) return false;
    if (!ReadFile("Data\\flames.dat", &CPParticlesManager::ReadFlames)) return false;
    // Any load failure above returns before the base start is reached.
    return CPTask::Start();
}

std::size_t CPParticlesManager::ReadBatches(std::string_view text, bool spots)
{
    return ForEachLine(text, [&](const std::string& line) {
        // Line layout: name, two material fields, three grid numbers, the mono flag, a material
        // layer offset, and optionally a comma-separated list of colour keys.
        const std::vector<std::string> tokens = Tokens(line, " ", true);
        const std::string& name = Field(tokens, 0);
        Check(tokens, 8, 3, 8, line);
        if (name.empty()) return false;  // names nothing: skipped

        CPPtr<CPParticleBatch> batch = spots ? new CPSpotBatch() : new CPParticleBatch();
        batch->SetMono(IntField(tokens, 6) != 0);
        batch->SetGrid(IntField(tokens, 3), IntField(tokens, 4), IntField(tokens, 5));
        if (g_materialManager) {
            // The layer is the line's offset plus the file's base, added with saturation: an
            // offset of 3 gives 25 for particles.dat and 23 for spots.dat. Without a material
            // manager the batch gets no material.
            const std::int32_t layer = AddSaturated(IntField(tokens, 7), spots ? kSpotTypeBase : kParticleTypeBase);
            batch->SetMaterial(g_materialManager->GetMaterial(layer, Field(tokens, 2), {Field(tokens, 1)}));
        }
        if (tokens.size() > 8) {
            // Each key is colon-separated and gives five numbers in order; missing parts read as
            // 0.
            for (const std::string& key : Tokens(tokens[8], ",", false)) {
                const std::vector<std::string> values = Tokens(key, ":", false);
                batch->AddColorKey({FloatField(values, 0), FloatField(values, 1), FloatField(values, 2),
                                    FloatField(values, 3), FloatField(values, 4)});
            }
        }
        // A later line of the same name, spots.dat's included, replaces it.
        m_batches[name] = batch;
        return true;
    });
}

std::size_t CPParticlesManager::ReadEmitterRecords(std::string_view text)
{
    return ForEachLine(text, [&](const std::string& line) {
        // Seventeen fields are expected: name, batch name, then fifteen numbers.
        const std::vector<std::string> tokens = Tokens(line, " ", true);
        const std::string& name = Field(tokens, 0);
        Check(tokens, 17, 2, 17, line);
        if (name.empty()) return false;
        EmitterRecord record;
        record.batchName = Field(tokens, 1);
        record.lifetime = FloatField(tokens, 2);
        record.size = FloatField(tokens, 3);
        record.sizeChange = FloatField(tokens, 4);
        record.fade = IntField(tokens, 5) != 0;
        record.speed = FloatField(tokens, 6);
        record.cone = IntField(tokens, 7);
        record.direction = {FloatField(tokens, 8), FloatField(tokens, 9), FloatField(tokens, 10)};
        record.acceleration = {FloatField(tokens, 11), FloatField(tokens, 12), FloatField(tokens, 13)};
        record.jitter = {FloatField(tokens, 14), FloatField(tokens, 15), FloatField(tokens, 16)};
        // A later line with the same name replaces the earlier record.
        m_records[name] = record;
        return true;
    });
}

std::size_t CPParticlesManager::ReadFlames(std::string_view text)
{
    // Every line makes a template, even one naming nothing: the game asks
    // for flames by line number.
    return ForEachLine(text, [&](const std::string& line) {
        // Fields are separated by semicolons: comma-separated emitter names, then interval,
        // lifetime and spare number.
        const std::vector<std::string> tokens = Tokens(line, ";", true);
        Check(tokens, 4, 1, 4, line);
        // Templates have no owner; CreateFlame hands out clones for the caller to attach.
        CPPtr<CPParticleSystem> flame = new CPParticleSystem(nullptr, Tokens(Field(tokens, 0), ",", false));
        flame->SetEmissionInterval(FloatField(tokens, 1));
        flame->SetLifetime(FloatField(tokens, 2));
        flame->SetSpareNumber(FloatField(tokens, 3));
        m_flames.push_back(flame);
        return true;
    });
}

CPParticleBatch* CPParticlesManager::FindBatch(std::string_view name)
{
    CPPtr<CPParticleBatch>* batch = m_batches.Find(name);
    // Null both when the name is unknown and when its entry holds an empty pointer.
    return batch ? batch->Get() : nullptr;
}

const EmitterRecord* CPParticlesManager::FindEmitterRecord(std::string_view name) const
{
    return m_records.Find(name);
}

void CPParticlesManager::Spawn(const ParticleDesc& desc)
{
    // Without its data the manager never runs, and nothing would ever
    // remove what was added.
    if (!IsRunning()) return;
    CPPtr<CPParticleBatch>* found = m_batches.Find(desc.batchName);
    // A name that is missing, or maps to an empty pointer, drops the particle without any message.
    if (!found || !*found) return;

    Particle particle;
    particle.position = desc.position;
    particle.spawnPosition = desc.position;
    particle.velocity = desc.velocity;
    particle.acceleration = desc.acceleration;
    particle.size = desc.size;
    particle.sizeChange = desc.sizeChange;
    particle.lifetime = desc.lifetime;
    particle.fade = desc.fade;
    particle.callback = desc.callback;
    particle.callbackObject = desc.callbackObject;
    particle.chained = ParticleDesc::CopyChain(desc.chained.get());

    CPParticleBatch* batch = found->Get();
    // Only a batch that is still empty is appended, so a batch already holding particles is not
    // listed twice.
    if (!batch->HoldsParticles()) m_liveBatches.push_back(*found);
    batch->AddParticle(particle);
}

void CPParticlesManager::Update()
{
    // Without a renderer or block, batches still age and are compacted but are not drawn.
    CPRender* render = g_render;
    CPPtr<CPRenderBlock> block = render ? render->GetRenderBlock() : nullptr;
    // A spawn during the walk may append a batch: it is walked too.
    std::size_t kept = 0;
    // The size is read again on each pass, so batches appended by spawns during this walk are
    // visited in the same frame.
    for (std::size_t i = 0; i < m_liveBatches.size(); ++i) {
        // A local copy of the pointer keeps the batch alive and valid even if an append
        // reallocates the vector during UpdateParticles.
        CPPtr<CPParticleBatch> batch = m_liveBatches[i];
        batch->UpdateParticles();
        if (!batch->HoldsParticles()) continue;
        if (block) block->AddDrawable(batch);
        // In-place compaction: with live batches A, B, C where B empties, kept ends at 2 and the
        // list becomes A, C in the same order.
        m_liveBatches[kept++] = batch;
    }
    m_liveBatches.erase(m_liveBatches.begin() + static_cast<std::ptrdiff_t>(kept), m_liveBatches.end());
}

void CPParticlesManager::Clear()
{
    // The batches stay registered; only their particles go. This empties every batch, so the live
    // list can be cleared with them.
    m_batches.ForEach([](const std::string&, CPPtr<CPParticleBatch>& batch) {
        if (batch) batch->ClearParticles();
    });
    m_liveBatches.clear();
}

CPPtr<CPParticleSystem> CPParticlesManager::CreateFlame(std::int32_t index)
{
    // The bounds check covers negatives and overflow: with two flame lines, index 2 or -1 gives an
    // empty pointer.
    if (index < 0 || static_cast<std::size_t>(index) >= m_flames.size()) return {};
    return m_flames[static_cast<std::size_t>(index)]->CloneSystem();
}
