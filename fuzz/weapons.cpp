// weapons.dat on arbitrary bytes: the line split, the parameter lists and
// Init of every class the file can name, then a clone of each prototype.
// Each record is then launched a few ways in a small level (crates in its
// tree, the player, live enemies ahead, a walker among them) and updated
// ten frames: nothing may crash or hang, and no object may stand at a
// non-finite place. Models are looked for in an empty folder of the
// target's own.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "AI/AI_Entity.h"
#include "FuzzScratch.h"
#include "core/CPGlobalTimer.h"
#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "game/CPLevel.h"
#include "game/CPLevelBranch.h"
#include "game/CPPlayer.h"
#include "game/CPWeaponsSystem.h"
#include "game/EnemyBrains.h"

namespace {

// The enemies of the small level, as the AI would tell them.
class FuzzBrains : public EnemyBrains {
public:
    std::set<const AI_Entity*> live;
    const AI_Entity* walker = nullptr;
    bool HasEntity(const AI_Entity* entity) const override { return live.count(entity) != 0; }
    bool IgnoresHits(const AI_Entity&) const override { return false; }
    bool IsWalker(const AI_Entity* entity) const override { return entity && entity == walker; }
    void OnAnimationStopped(AI_Entity&) override {}
    void OnAnimationReport(AI_Entity&, float) override {}
    void OnSecondAnimationReport(AI_Entity&, float) override {}
    void OnDamage(AI_Entity&, const Vector3&, const Vector3&, float, bool, bool, bool) override {}
    void SetGibOnDeath(AI_Entity&, bool) override {}
};

CPPtr<CPGameObject> Box(const char* name, const Vector3& position, float h)
{
    CPPtr<CPGameObject> object = new CPGameObject(name);
    const CPObb box({0, 0, h, 0}, {h, h, h, 0});
    object->SetObb(box);
    object->GetPartBoxes().push_back(box);
    object->SetShadow(false);
    object->SetPosition(position);
    object->UpdateTransform();
    return object;
}

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void CheckFinite(CPGameObject& object)
{
    const plat::Matrix& world = object.GetWorldMatrix();
    if (!Finite(object.GetPosition()) || !Finite({world.m[3][0], world.m[3][1], world.m[3][2]})) std::abort();
    if (auto* shot = dynamic_cast<CPWeaponObject*>(&object); shot && !Finite(shot->startPoint)) std::abort();
    for (const CPPtr<CPGameObject>& child : object.GetChildren()) CheckFinite(*child);
}

// Every record of the names, launched from a few muzzles and updated for
// ten frames of a level.
void LaunchAll(CPWeaponsSystem& weapons, const std::set<std::string>& names)
{
    FuzzBrains brains;
    CPGameObject::SetEnemyBrains(&brains);
    {
        CPLevel level;
        level.treeRoot = new CPLevelBranch();
        level.treeRoot->Build({Box("crate", {0, 12, 0}, 1), Box("wall", {-10, 0, 0}, 2)});
        level.treeRoot->Split();
        CPPtr<CPPlayer> player = new CPPlayer();
        player->SetPosition({0, -8, 0});
        player->UpdateTransform();
        level.SetPlayer(player);
        std::vector<CPPtr<AI_Entity>> entities;
        for (const Vector3& at : {Vector3{3, 30, 0}, Vector3{-4, 20, 0}}) {
            const char* kind = at.x < 0 ? "walker" : "scav";
            entities.push_back(new AI_Entity(kind, {0, 0, 0}, {0, -1, 0}));
            brains.live.insert(entities.back().Get());
            if (at.x < 0) brains.walker = entities.back().Get();
            CPPtr<CPGameObject> enemy = Box(kind, at, 0.5f);
            enemy->SetAIEntity(entities.back().Get());
            level.AddObject(enemy);
        }
        const CPPtr<CPGameObject> owner = Box("flash", {0, 0, 1}, 0.1f);

        const struct {
            Vector3 position;
            Vector3 direction;
            float damageOverride;
            bool homing;
        } launches[] = {
            {{0, 0, 1}, {0, 1, 0}, -1, true},
            {{0, 0, 1}, {0.2f, -1, 0.3f}, 30, false},
            {{1, 2, 0.5f}, {0, 0, 0}, 0, true},
            {{0, 0, 2}, {1, 0, 0.7f}, -1, false},
        };
        const float speed = 12;
        g_frameTime = 1.0f / 60;
        for (const std::string& name : names)
            for (const auto& l : launches) weapons.Create(name, &l.position, &l.direction, l.damageOverride, owner,
                                                          &speed, l.homing);
        for (int frame = 0; frame < 10; ++frame) {
            weapons.Update();
            for (const CPPtr<CPWeaponObject>& live : weapons.GetLive()) CheckFinite(*live);
        }
        weapons.Clear();
        g_frameTime = 0;
        g_timeScale = 1;
        for (const CPPtr<CPGameObject>& enemy : level.runTimeObjects) enemy->SetAIEntity(nullptr);
    }
    CPGameObject::SetEnemyBrains(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        fuzz::InScratchFolder scratch;
        CPPtr<CPWeaponsSystem> weapons = new CPWeaponsSystem();
        const std::string_view text(reinterpret_cast<const char*>(data), size);
        weapons->ReadRecords(text);
        // Each line once more, as the one record of its name.
        std::set<std::string> names;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            WeaponRecordLine record;
            if (CPWeaponsSystem::SplitLine(std::string(text.substr(start, end - start)), record)) {
                CPPtr<CPWeaponObject> prototype =
                    weapons->CreatePrototype(record.name, record.typeWord, record.parameters);
                if (prototype) prototype->Clone();
                if (weapons->GetPool(record.name)) names.insert(record.name);
            }
            start = end + 1;
        }
        LaunchAll(*weapons, names);
    }
    CPManagedObject::CollectGarbage();
    return 0;
}
