/*
 * Owns every short-lived play object through a live list and two maps keyed by record name: pools
 * of idle objects and launch counts. Start reads Data\weapons.dat: each line is split into name,
 * type word and parameters, a prototype is made through the type-word table and added to that
 * name's pool, and once all lines are read the records that create themselves are dropped. Create
 * clones a pool's lone prototype or pops an idle object, launches it and lists it live; Update
 * steps each live object and returns finished ones to the pool of their name. The constructor
 * registers WeaponsDamageWorld so the damage rules can reach the level, the game data and Create.
 */
#include "game/CPWeaponsSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

#include "core/CPLog.h"
#include "core/TruncToInt.h"
#include "files/CPFileReader.h"
#include "files/CPLineReader.h"
#include "files/CPTokenizer.h"
#include "files/StringUtils.h"
#include "game/CPBonus.h"
#include "game/CPEmp.h"
#include "game/CPExplosion.h"
#include "game/CPGameData.h"
#include "game/CPGauss.h"
#include "game/CPGib.h"
#include "game/CPGib1.h"
#include "game/CPGibExplosion.h"
#include "game/CPLevel.h"
#include "game/CPMine.h"
#include "game/CPPlazma.h"
#include "game/CPRocket.h"
#include "game/CPSimpleObject.h"
#include "game/CPSPlazma.h"
#include "game/CPSRocket.h"
#include "game/CPSparks.h"
#include "game/CPSplashEffect.h"
#include "game/CPSuperWeapon.h"
#include "game/CPTrasser.h"
#include "Render/CPRender.h"
#include "Render/CPRenderBlock.h"
#include "script/CPScriptManager.h"

// Set by the constructor; the destructor clears it only if it still points at that system.
CPWeaponsSystem* CPWeaponsSystem::s_instance = nullptr;

CPWeaponsSystem* GetWeaponsSystem()
{
    return CPWeaponsSystem::Get();
}

namespace {

using Factory = CPPtr<CPWeaponObject> (*)(const std::string& name);

template <class T>
CPPtr<CPWeaponObject> Make(const std::string& name)
{
    return new T(name);
}

// Classes that serve several type words, each in a mode of its own.
template <class T, int Mode>
CPPtr<CPWeaponObject> MakeInMode(const std::string& name)
{
    return new T(name, Mode);
}

// The type words and their classes; a word whose class is still to come
// has none and its lines add nothing.
struct TypeWord {
    const char* word;
    Factory make;
};

// Words are matched exactly. blood, oil and xelth all build CPSplashEffect, and only the record
// name reaches the class, not the word.
const TypeWord kTypeWords[] = {
    {"simple", Make<CPSimpleObject>},
    {"s_explosion", MakeInMode<CPExplosion, 0>},
    {"s_explosion1", MakeInMode<CPExplosion, 1>},
    {"g_explosion", Make<CPGibExplosion>},
    {"rocket", Make<CPRocket>},
    {"s_rocket", Make<CPSRocket>},
    {"trasser", Make<CPTrasser>},
    {"gauss", Make<CPGauss>},
    {"gib", Make<CPGib>},
    {"gib1", Make<CPGib1>},
    {"plazma", Make<CPPlazma>},
    {"s_plazma", Make<CPSPlazma>},
    {"sparks", Make<CPSparks>},
    {"blood", Make<CPSplashEffect>},
    {"oil", Make<CPSplashEffect>},
    {"xelth", Make<CPSplashEffect>},
    {"mine", Make<CPMine>},
    {"emp", Make<CPEmp>},
    {"bonus", Make<CPBonus>},
    {"super", MakeInMode<CPSuperWeapon, 0>},
    {"super2", MakeInMode<CPSuperWeapon, 1>},
    {"super3", MakeInMode<CPSuperWeapon, 2>},
};

// The damage rules' reach into the level, the game state and this system.
class WeaponsDamageWorld : public DamageWorld {
public:
    // No level, no hit; a target with a stage counts only on the current stage, and one with stage
    // -1 only when the level names it a current target.
    bool CountsHit(CPGameObject& target) override
    {
        CPLevel* level = GetLevel();
        if (!level) return false;
        if (target.stage != -1) return target.stage == level->currentStage;
        return level->IsCurrentTarget(&target);
    }

    void OnTargetDestroyed(CPGameObject& target) override
    {
        if (CPLevel* level = GetLevel()) level->OnTargetDestroyed(&target);
        CPGameData* data = GetGameData();
        if (!data) return;
        // The reward is rounded up and clamped to the int range: 2.1 adds 3, and a NaN or infinite
        // reward adds 0.
        const double up = std::ceil(static_cast<double>(target.reward));
        const double r = std::isfinite(up) ? std::clamp(up, -2147483648.0, 2147483647.0) : 0.0;
        data->money += static_cast<float>(r);
        if (CPScriptManager* scripts = GetScriptManager()) {
            char text[512];
            // The menu script gets the money as text with six decimals, such as "125.000000".
            std::snprintf(text, sizeof text, "%f", static_cast<double>(data->money));
            scripts->SendCommandByName("gamemenu", "change_money", text);
        }
        // Summed in 64 bits before SaturateToInt narrows it back.
        const std::int64_t score = static_cast<std::int64_t>(data->score) + static_cast<std::int64_t>(r);
        data->score = SaturateToInt(score);
    }

    void CreateEffect(const std::string& record, const Vector3& point) override
    {
        CPWeaponsSystem* weapons = GetWeaponsSystem();
        if (!weapons) return;
        // Effects point up +z, with no damage override (-1), no owner and the homing flag set.
        const Vector3 up{0, 0, 1};
        weapons->Create(record, &point, &up, -1, {}, nullptr, true);
    }
};

// The one instance the constructor registers as the damage world.
WeaponsDamageWorld g_weaponsDamageWorld;

// Only launches of these exact record names shake the camera.
const char* const kShakingRecords[] = {"rocket_exp1", "rocket_exp2", "rocket_exp3", "mine_exp1",
                                       "mine_exp2",   "mine_exp3",   "player_death"};

}  // namespace

// A newer system takes over both the instance Get returns and the damage world.
CPWeaponsSystem::CPWeaponsSystem()
{
    s_instance = this;
    m_priority = 390;
    CPGameObject::SetDamageWorld(&g_weaponsDamageWorld);
}

CPWeaponsSystem::~CPWeaponsSystem()
{
    // Live objects are retired before the pools go; the damage world is cleared only while it is
    // still this one.
    Clear();
    m_pools.Clear();
    if (CPGameObject::GetDamageWorld() == &g_weaponsDamageWorld) CPGameObject::SetDamageWorld(nullptr);
    if (s_instance == this) s_instance = nullptr;
}

bool CPWeaponsSystem::Start()
{
    CPFileReader reader("Data\\weapons.dat", false);
    if (FAILED(reader.Load())) {
        GetLog()->Write(0, "Data\\weapons.dat could not be read: no weapon works\n");
        return false;
    }
    // No records is only logged; the task still starts.
    if (ReadRecords(reader.GetText()) == 0) LogNoRecords("Data\\weapons.dat");
    return CPTask::Start();
}

std::size_t CPWeaponsSystem::ReadRecords(std::string_view text)
{
    std::size_t made = 0;
    std::map<std::string, std::string> typeWords;  // of the records made
    CPLineReader lines(text.data(), text.size());
    std::string line;
    while (lines.ReadLine(line)) {
        if (!lines.IsPlainLine()) continue;
        WeaponRecordLine record;
        if (!SplitLine(line, record)) continue;
        // A failed record still reaches AddPrototype, which ignores it; several lines of one name
        // each add to the same pool, and typeWords keeps the last word.
        CPPtr<CPWeaponObject> prototype = CreatePrototype(record.name, record.typeWord, record.parameters);
        if (prototype) {
            ++made;
            typeWords[record.name] = record.typeWord;
        }
        AddPrototype(record.name, prototype);
    }
    // Runs once, after every line is read, since a record may name one defined further down.
    RefuseSelfCreatingRecords(typeWords);
    return made;
}

void CPWeaponsSystem::RefuseSelfCreatingRecords(const std::map<std::string, std::string>& typeWords)
{
    // What each record's launch creates, over all its lines; a name no
    // line defines creates nothing and ends a chain.
    std::map<std::string, std::vector<std::string>> creates;
    for (const auto& [name, word] : typeWords) {
        std::vector<std::string> created;
        if (const auto* pool = m_pools.Find(name))
            for (const CPPtr<CPWeaponObject>& prototype : *pool) prototype->ListCreatedRecords(created);
        std::vector<std::string>& kept = creates[name];
        // Only names that were made count, each kept once.
        for (const std::string& record : created)
            if (typeWords.count(record) && std::find(kept.begin(), kept.end(), record) == kept.end())
                kept.push_back(record);
    }
    // A record that comes back to itself is refused, named with the chain
    // that brings it back; a record that only leads into such a chain is
    // kept (what it creates is then refused and does nothing).
    std::vector<std::pair<std::string, std::string>> refused;
    for (const auto& [start, word] : typeWords) {
        std::map<std::string, std::string> cameFrom;
        // Breadth-first search from start; cameFrom both marks names already queued and remembers
        // each one's parent for the chain.
        std::vector<std::string> queue{start};
        bool back = false;
        std::string last;
        for (std::size_t i = 0; i < queue.size() && !back; ++i) {
            for (const std::string& next : creates[queue[i]]) {
                // Reaching start ends the search; last is the record leading straight back to it.
                if (next == start) {
                    back = true;
                    last = queue[i];
                    break;
                }
                if (cameFrom.emplace(next, queue[i]).second) queue.push_back(next);
            }
        }
        if (!back) continue;
        std::vector<std::string> chain{start};
        // Parents are walked from last back to start, each inserted after start: with a creating
        // b, b creating c and c creating a, the chain reads a -> b -> c -> a, and a record
        // creating itself reads a -> a.
        for (std::string at = last; at != start; at = cameFrom[at]) chain.insert(chain.begin() + 1, at);
        chain.push_back(start);
        std::string text;
        for (const std::string& name : chain) text += (text.empty() ? "\"" : " -> \"") + NameForMessage(name) + "\"";
        refused.emplace_back(start, text);
    }
    // Pools are erased only after every search, so each search sees the full graph; every record
    // on a cycle finds its own way back and is dropped.
    for (const auto& [name, chain] : refused) {
        GetLog()->Write(kLogWarning,
                        "Data\\weapons.dat: the record \"%s\" (%s) creates itself without end (%s) and is left out; "
                        "nothing fires it\n",
                        NameForMessage(name).c_str(), NameForMessage(typeWords.at(name)).c_str(), chain.c_str());
        m_pools.Erase(name);
    }
}

void CPWeaponsSystem::AddPrototype(const std::string& name, CPPtr<CPWeaponObject> prototype)
{
    if (prototype) m_pools[name].push_back(std::move(prototype));
}

bool CPWeaponsSystem::SplitLine(const std::string& line, WeaponRecordLine& out)
{
    // Fields after the second are joined with no separator: "shot trasser 1; 200" gives the name
    // shot, the word trasser and the parameters "1;200".
    CPTokenizer fields(line, " ", true);
    std::string field;
    int index = 0;
    out = {};
    while (fields.NextToken(field)) {
        if (index == 0) {
            out.name = field;
        } else if (index == 1) {
            out.typeWord = field;
        } else {
            out.parameters += field;
        }
        ++index;
    }
    return !out.name.empty();
}

bool CPWeaponsSystem::IsTypeWord(const std::string& word)
{
    for (const TypeWord& entry : kTypeWords)
        if (word == entry.word) return true;
    return false;
}

std::vector<std::string> CPWeaponsSystem::SplitParameters(const std::string& text)
{
    std::vector<std::string> parameters;
    CPTokenizer parts(text, ";", true);
    std::string part;
    while (parts.NextToken(part)) parameters.push_back(part);
    return parameters;
}

CPPtr<CPWeaponObject> CPWeaponsSystem::CreatePrototype(const std::string& name, const std::string& typeWord,
                                                       const std::string& parameterText)
{
    const std::vector<std::string> parameters = SplitParameters(parameterText);
    Factory make = nullptr;
    for (const TypeWord& entry : kTypeWords)
        if (typeWord == entry.word) make = entry.make;
    // An unknown type word returns empty without a warning.
    if (!make) return {};
    CPPtr<CPWeaponObject> object = make(name);
    // A record its class cannot run would stay in play for ever.
    if (!object || !object->Init(parameters)) {
        GetLog()->Write(kLogWarning,
                        "Data\\weapons.dat: the record \"%s\" (%s) cannot run and is left out: a speed, lifetime "
                        "or size of 0, below 0 or no number, a field missing, or a count past its limit (%d "
                        "frames, %d sprites or %d particles); nothing fires it\n",
                        NameForMessage(name).c_str(), NameForMessage(typeWord).c_str(), CPExplosion::MaxFrames,
                        CPExplosion::MaxSprites, CPExplosion::MaxParticles);
        return {};
    }
    return object;
}

const std::vector<CPPtr<CPWeaponObject>>* CPWeaponsSystem::GetPool(const std::string& name) const
{
    return m_pools.Find(name);
}

std::uint32_t CPWeaponsSystem::GetLaunchCount(const std::string& name) const
{
    const std::uint32_t* count = m_launches.Find(name);
    return count ? *count : 0;
}

void CPWeaponsSystem::Create(const std::string& name, const Vector3* position, const Vector3* direction,
                             float damageOverride, CPPtr<CPGameObject> owner, const float* speedReference,
                             bool homing)
{
    // Without a level the classes' ray tests and the shake have nothing to
    // work on.
    if (!GetLevel()) return;
    // Each nested Create from a Launch adds one to the depth.
    if (m_createDepth >= MaxCreateDepth) return;
    std::vector<CPPtr<CPWeaponObject>>* pool = m_pools.Find(name);
    if (!pool || pool->empty()) return;

    CPPtr<CPWeaponObject> object;
    // A pool of one holds only the prototype, which is cloned and never handed out; with more, the
    // last object is popped and reused without cloning.
    if (pool->size() == 1) {
        object = pool->front()->Clone();
        if (!object) return;
    } else {
        object = pool->back();
        pool->pop_back();
    }

    // The name used is the object's own, which CopyFrom keeps as the record's.
    StartShake(object->GetName(), position);
    // A name's count starts at 0 on first use.
    if (++m_launches[name] == 1) GetLog()->Write(kLogVerbose, "First launch of \"%s\"\n",
                                                  NameForMessage(name).c_str());

    // The object joins the live list after its launch, so what its Launch created stands ahead of
    // it in the list.
    ++m_createDepth;
    object->Launch(position, direction, damageOverride, std::move(owner), speedReference, homing);
    --m_createDepth;
    m_live.push_back(object);
}

void CPWeaponsSystem::StartShake(const std::string& name, const Vector3* position)
{
    CPLevel* level = GetLevel();
    // Nothing shakes while a cooldown runs; each shake sets one of 0.15.
    if (!level || level->shakeCooldown != 0) return;
    bool shakes = false;
    for (const char* record : kShakingRecords)
        if (name == record) shakes = true;
    if (!shakes) return;
    level->shakeTime = 0;
    level->shakeCooldown = 0.15f;
    float add = 0;
    if (position && level->player) {
        const Vector3& p = level->player->GetPosition();
        const float dx = p.x - position->x, dy = p.y - position->y, dz = p.z - position->z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The shake falls off to nothing at 90 units from the player: 30 units away adds 60/90,
        // about 0.67; the amplitude stays at most 3.
        add = std::max(0.0f, 90.0f - d) / 90.0f;
    }
    level->shakeAmplitude = std::min(3.0f, level->shakeAmplitude + add);
}

void CPWeaponsSystem::Update()
{
    // Without a level, every live object is retired and dropped.
    if (!GetLevel()) {
        Clear();
        return;
    }
    CPPtr<CPRenderBlock> block = g_render ? g_render->GetRenderBlock() : CPPtr<CPRenderBlock>();
    const std::size_t before = m_live.size();
    std::size_t visited = 0;
    for (auto it = m_live.begin(); it != m_live.end();) {
        // Objects created in this pass are appended and visited too, up to before + MaxNewPerPass:
        // 10 live objects spawning 2000 get 1010 updates this pass.
        if (visited >= before + MaxNewPerPass) break;
        ++visited;
        CPPtr<CPWeaponObject> object = *it;
        // A finished object goes back to the pool of its name without Retire, ready for Create to
        // pop.
        if (!object->Update()) {
            m_pools[object->GetName()].push_back(object);
            it = m_live.erase(it);
        } else {
            // Placed where its launch or its flight put it.
            if (object->IsDirty()) object->UpdateTransform();
            if (block) block->AddObject(object);
            ++it;
        }
    }
}

void CPWeaponsSystem::Retire(const CPPtr<CPWeaponObject>& object)
{
    if (object) object->Retire();
}

void CPWeaponsSystem::Clear()
{
    // Taken out first: a retiring object may not reach the list it leaves.
    std::list<CPPtr<CPWeaponObject>> live;
    live.swap(m_live);
    // Each is retired and then released with the swapped-out list; none goes back to a pool.
    for (const CPPtr<CPWeaponObject>& object : live) Retire(object);
}
