// The AI task: its life in the kernel, the enemy kinds of Data\ai.dat and
// Data\Ai, the prototypes and the live enemies, and the AI's mirror of the
// player. The path-finding grid is in AI_TaskPath.cpp.
#include "AI/AI_Task.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "files/CPFileReader.h"
#include "files/RecordFaults.h"
#include "files/StringUtils.h"
#include "game/CPGameData.h"
#include "game/CPGameObject.h"
#include "game/CPLevel.h"
#include "game/DataFields.h"
#include "scene/CPModelLoader.h"
#include "Sound/CNAudio.h"

std::int32_t AI_LiveWalkerCount = 0;
AI_Task* AI_Task::s_instance = nullptr;

bool AI_IsWalkerKind(const std::string& kind)
{
    return kind == "walker" || kind == "walker_2" || kind == "walker3";
}

namespace {

bool PreloadThroughTask(const std::string& kind)
{
    AI_Task* task = AI_Task::Get();
    return task && task->PreloadEnemyModel(kind);
}

// The fields of one line of Data\ai.dat.
constexpr std::size_t kAIDataFields = 20;

// A number of the AI files: one that is no number (inf, nan) reads as 0,
// and one beyond a million is held there. Speeds, ranges, pushes and
// heights out of all measure would carry the enemies and the car past every
// number in the physics.
float Number(const DataFields& f, std::size_t i)
{
    constexpr float kLimit = 1e6f;
    const float v = f.Float(i);
    return std::isfinite(v) ? std::clamp(v, -kLimit, kLimit) : 0.0f;
}

// An attack line after its keyword: report frame, offset, push direction,
// push strength, damage, then optionally a second report frame and offset.
AI_AttackDesc ReadAttack(const DataFields& f)
{
    AI_AttackDesc a;
    a.firstReportFrame = f.Int(1);
    a.firstOffset = {Number(f, 2), Number(f, 3), Number(f, 4)};
    a.pushDirection = {Number(f, 5), Number(f, 6), Number(f, 7)};
    a.pushStrength = Number(f, 8);
    a.damage = Number(f, 9);
    a.secondReportFrame = -1;
    if (f.Count() > 10) {
        a.secondReportFrame = f.Int(10);
        a.secondOffset = {Number(f, 11), Number(f, 12), Number(f, 13)};
    }
    return a;
}

}  // namespace

AI_Task::AI_Task()
{
    m_priority = 5000;
    s_instance = this;
    obstacleList = std::make_unique<AI_ObstacleList>();
    registry = std::make_unique<AI_Registry>(this);
    playerVehicle = new SimpleVehicle();
    // The level, the game objects and the mission loader below reach the AI
    // through these.
    CPLevel::SetAI(this);
    CPGameObject::SetEnemyBrains(this);
    SetEnemyModelPreloader(PreloadThroughTask);
}

AI_Task::~AI_Task()
{
    if (CPLevel::GetAI() == this) CPLevel::SetAI(nullptr);
    if (CPGameObject::GetEnemyBrains() == this) CPGameObject::SetEnemyBrains(nullptr);
    if (s_instance == this) SetEnemyModelPreloader(nullptr);
    registry.reset();
    obstacleList.reset();
    typeDescs.Clear();
    prototypes.Clear();
    kindSounds.Clear();
    liveCounts.Clear();
    playerVehicle = nullptr;
    if (s_instance == this) s_instance = nullptr;
}

void AI_Task::Update()
{
    if (const CPGlobalTimer* timer = CPGlobalTimer::Get(); timer && timer->IsStopped()) return;
    ++m_updateCount;
    registry->UpdateAll();
}

void AI_Task::OnLevelStart()
{
    SetPriority(100);
    m_updateCount = 0;
    if (CPKernel* kernel = CPKernel::Get()) kernel->AddTask(CPPtr<CPTask>(this));
    GetLog()->Write(kLogVerbose, "The AI task runs at priority %d\n", GetPriority());
}

void AI_Task::OnLevelStop()
{
    const std::size_t enemies = registry->GetCount();
    registry->Clear();
    Stop();
    GetLog()->Write(kLogVerbose, "The AI task stopped after %u updates; %zu enemies cleared\n", m_updateCount,
                    enemies);
}

void AI_Task::LoadAIData()
{
    if (dataLoaded) return;
    AI_LiveWalkerCount = 0;
    dataLoaded = true;
    CPFileReader reader("Data\\ai.dat", false);
    if (FAILED(reader.Load())) {
        GetLog()->Write(kLogWarning, "Data\\ai.dat could not be read: there are no enemies\n");
        return;
    }
    ReadAIData(reader.GetText());
}

void AI_Task::ReadAIData(std::string_view text)
{
    // A line short of its fields (random bytes, a record cut short) is taken
    // as it stands, its missing fields 0; the player is told which.
    std::vector<std::pair<std::string, std::size_t>> shortLines;
    std::size_t wholeLines = 0;
    ForEachDataLine(text, [&](const std::string& line) {
        const DataFields f(line, " ");
        const std::string& kind = f.Text(0);
        if (f.Count() < kAIDataFields) shortLines.emplace_back(kind, f.Count());
        else ++wholeLines;
        AI_TypeDesc fresh;
        fresh.health = Number(f, 1);
        fresh.groundHeight = Number(f, 2);
        fresh.maxSpeed = Number(f, 3);
        fresh.sightRange = Number(f, 4) * 2;
        fresh.fireRange = Number(f, 5) * 1.5f;
        fresh.minDistance = Number(f, 6) * 1.2f;
        fresh.canFire = f.Int(7) != 0;
        fresh.melee = f.Int(8) != 0;
        fresh.weaponWord = f.Text(9);
        // Melee attacks are chosen by rand() % meleeCount among the two a
        // description holds: 0 would divide by zero, 3 read a third.
        fresh.meleeCount = std::clamp(f.Int(10), 1, 2);
        fresh.rightingStrength = Number(f, 11);
        fresh.baseDirection = {Number(f, 12), Number(f, 13), Number(f, 14)};
        if (f.Count() > 15)
            LoadAIDescription("Data\\Ai\\" + f.Text(15), fresh.meleeAttack1, fresh.meleeAttack2, fresh.fireAttack,
                              fresh.animationSounds);
        fresh.splashWord = f.Text(16);
        if (f.Count() > 17) kindSounds[kind] = f.Text(17);
        fresh.reward = f.Int(18);
        fresh.animationSpeed = Number(f, 19);
        typeDescs[kind].CopyFrom(fresh);
    });
    if (!shortLines.empty() && wholeLines == 0) {
        GetLog()->Write(kLogWarning,
                        "Data\\ai.dat: none of its %zu lines holds the %zu fields of an enemy kind; the missions' "
                        "enemies may not be placed\n",
                        shortLines.size(), kAIDataFields);
    } else {
        for (const auto& [kind, count] : shortLines)
            GetLog()->Write(kLogWarning,
                            "Data\\ai.dat: the line of the enemy kind \"%s\" is cut short (%zu of %zu fields); the "
                            "missing ones read as 0\n",
                            NameForMessage(kind).c_str(), count, kAIDataFields);
    }

    typeDescs.ForEach([this](const std::string& kind, AI_TypeDesc& type) {
        CPPtr<AI_Entity> prototype = new AI_Entity(kind, {0, 0, type.groundHeight + 0.3f}, type.baseDirection);
        prototype->ApplyType(type);
        prototypes[kind] = prototype;
    });
}

bool AI_Task::LoadAIDescription(const std::string& path, AI_AttackDesc& meleeAttack1, AI_AttackDesc& meleeAttack2,
                                AI_AttackDesc& fireAttack, CPStringMap<std::string>& sounds)
{
    CPFileReader reader(path, false);
    if (FAILED(reader.Load())) {
        GetLog()->Write(kLogWarning, "%s could not be read: its enemy kind has no attacks or sounds\n",
                        NameForMessage(path).c_str());
        return false;
    }
    RecordFaults faults(path);
    if (ReadAIDescription(reader.GetText(), meleeAttack1, meleeAttack2, fireAttack, sounds, &faults) == 0)
        LogNoRecords(path);
    else
        faults.Report();
    return true;
}

std::size_t AI_Task::ReadAIDescription(std::string_view text, AI_AttackDesc& meleeAttack1,
                                       AI_AttackDesc& meleeAttack2, AI_AttackDesc& fireAttack,
                                       CPStringMap<std::string>& sounds, RecordFaults* faults)
{
    int meleeLines = 0;
    bool fireRead = false;
    std::size_t records = 0;
    ForEachDataLine(text, [&](const std::string& line) {
        ++records;
        const DataFields f(line, " ");
        const std::string& keyword = f.Text(0);
        if (faults) {
            // An attack: its numbers; a sound: an animation's name and the
            // sound's (a "fire" line after the first names its sound).
            bool reads = f.Count() == 2;
            if (keyword == "melee" || (keyword == "fire" && !fireRead)) {
                reads = f.Count() >= 10;
                for (std::size_t i = 1; i < f.Count() && reads; ++i) reads = RecordFaults::IsNumberField(f.Text(i));
            }
            faults->Add(reads, line);
        }
        if (keyword == "melee") {
            (meleeLines++ == 0 ? meleeAttack1 : meleeAttack2) = ReadAttack(f);
        } else if (keyword == "fire" && !fireRead) {
            fireRead = true;
            fireAttack = ReadAttack(f);
        } else {
            sounds[keyword] = f.Text(1);
        }
    });
    return records;
}

void AI_Task::OnEnemyRemoved(const std::string& kind)
{
    if (AI_IsWalkerKind(kind)) --AI_LiveWalkerCount;
    std::int32_t& count = liveCounts[kind];
    --count;
    if (count <= 0)
        if (CNAudio* audio = GetAudio()) audio->StopSound(kindSounds[kind]);
}

void AI_Task::AddEnemy(const std::string& kind, float x, float y)
{
    CPPtr<AI_Entity>* prototype = prototypes.Find(kind);
    if (!prototype || !*prototype) return;
    // Cloning needs the kind's body with its physics, in a level with a
    // physics world: without them nothing is placed.
    if (const char* why = (*prototype)->CloneRefusal()) {
        GetLog()->Write(kLogWarning, "No enemy of the kind \"%s\" can be placed: %s\n", NameForMessage(kind).c_str(),
                        why);
        return;
    }
    CPPtr<AI_Entity> entity = (*prototype)->Clone(x, y);
    if (!entity) return;
    registry->Add(entity);
    if (AI_IsWalkerKind(kind)) ++AI_LiveWalkerCount;

    std::int32_t* count = liveCounts.Find(kind);
    if (!count) {
        liveCounts[kind] = 1;
        return;
    }
    ++*count;
    if (*count >= 1)
        if (const std::string* sound = kindSounds.Find(kind))
            if (CNAudio* audio = GetAudio()) audio->PlaySound(*sound, true);
}

bool AI_Task::HasEntity(const AI_Entity* entity) const
{
    return registry->Contains(entity);
}

bool AI_Task::IsWalker(const AI_Entity* entity) const
{
    return entity && HasEntity(entity) && AI_IsWalkerKind(entity->kind);
}

void AI_Task::DumpInfo() const
{
    registry->DumpInfo();
}

bool AI_Task::PreloadEnemyModel(const std::string& kind)
{
    CPPtr<AI_Entity>* prototype = prototypes.Find(kind);
    if (!prototype || !*prototype) return false;
    if (!(*prototype)->body)
        if (CPPtr<CPGameObject> model = LoadModelAnyway(kind + ".rdf", 20)) (*prototype)->AttachGameObject(model);
    return true;
}

void AI_Task::UpdatePlayerVehicle(CPPtr<CPGameObject> player, Vector3& direction, float speed)
{
    if (!player) return;
    const Vector3& p = player->GetPosition();
    playerVehicle->SetPosition(p.x, p.y, p.z);
    const plat::Vec3& h = player->GetPartsBox().halfSize;
    playerVehicle->SetRadius(std::max({h.x, h.y, h.z}));
    direction.z = 0;
    // A car standing on its nose has no move direction: it stays zero.
    const double length = Vector3::Length(direction);
    if (length > 0 && std::isfinite(length)) direction = direction.DividedBy(static_cast<float>(length));
    else direction = Vector3::Zero;
    if (!std::isfinite(speed)) speed = 0;
    if (speed < 0) {
        speed = -speed;
        direction = direction.Negated();
    }
    playerVehicle->SetForward(direction.x, direction.y, 0);
    playerVehicle->SetSpeed(speed);
    playerVehicle->SetMaxSpeed(speed);
}
