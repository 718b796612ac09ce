#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "AI/AI_StateInfo.h"

// A timed state machine: each state lasts its duration, the owner works in
// the current one on every update and thinks again when its time is up.
class AI_StateMachine {
public:
    AI_StateMachine() = default;
    virtual ~AI_StateMachine() = default;
    AI_StateMachine(const AI_StateMachine&) = delete;
    AI_StateMachine& operator=(const AI_StateMachine&) = delete;

    // Picks the next state.
    virtual void Think() = 0;
    // The current state's behaviour for one update.
    virtual void UpdateState(float dt) = 0;

    // A later state under the same number replaces the earlier one.
    void AddState(std::int32_t id, float duration);
    // The state of that number; null for one the table does not hold.
    AI_StateInfo* GetState(std::int32_t id) const;
    // The state of that number becomes the current one, from its start.
    void EnterState(std::int32_t id);
    // The current state's number; -1 before the first.
    std::int32_t GetStateId() const { return currentState ? currentState->id : -1; }

    // Borrowed from states; null until the first Think.
    AI_StateInfo* currentState = nullptr;
    // Seconds spent in the current state.
    float timeInState = 0;
    std::unordered_map<std::int32_t, std::unique_ptr<AI_StateInfo>> states;
};
