// What a blast asks of the enemy brains: whether an object is the body of
// a live enemy of a walker kind.
#include <gtest/gtest.h>

#include "AI/AI_Task.h"
#include "core/CPManagedObject.h"
#include "game/CPGameObject.h"
#include "game/CPLevel.h"

namespace {

TEST(WalkerBody, OnlyTheBodiesOfLiveWalkersAreWalkers)
{
    CPPtr<AI_Task> task = new AI_Task();
    ASSERT_EQ(CPGameObject::GetEnemyBrains(), task.Get());
    const struct {
        const char* kind;
        bool registered;
        bool walker;
    } cases[] = {
        {"walker", true, true},   {"walker_2", true, true}, {"walker3", true, true},
        {"scav", true, false},    {"walker1", true, false}, {"Walker", true, false},
        {"walker", false, false},  // a prototype or an enemy that has left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.registered ? " live" : " gone"));
        CPPtr<AI_Entity> entity = new AI_Entity(c.kind, {0, 0, 0}, {0, -1, 0});
        CPPtr<CPGameObject> body = new CPGameObject(c.kind);
        entity->AttachGameObject(body);
        if (c.registered) task->registry->Add(entity);
        EXPECT_EQ(CPGameObject::GetEnemyBrains()->IsWalker(body->GetAIEntity()), c.walker);
        task->registry->entities.clear();
        task->registry->vehicles.clear();
    }
    // A thing no enemy drives.
    CPPtr<CPGameObject> crate = new CPGameObject("crate");
    EXPECT_FALSE(CPGameObject::GetEnemyBrains()->IsWalker(crate->GetAIEntity()));
    task = nullptr;
    CPManagedObject::CollectGarbage();
}

}  // namespace
