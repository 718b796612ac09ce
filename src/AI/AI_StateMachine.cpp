#include "AI/AI_StateMachine.h"

void AI_StateMachine::AddState(std::int32_t id, float duration)
{
    std::unique_ptr<AI_StateInfo>& entry = states[id];
    // The current state may be the one replaced: it moves to the new record.
    const bool current = entry && currentState == entry.get();
    entry = std::make_unique<AI_StateInfo>(AI_StateInfo{id, duration});
    if (current) currentState = entry.get();
}

AI_StateInfo* AI_StateMachine::GetState(std::int32_t id) const
{
    auto it = states.find(id);
    return it == states.end() ? nullptr : it->second.get();
}

void AI_StateMachine::EnterState(std::int32_t id)
{
    timeInState = 0;
    currentState = GetState(id);
}
