#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "AI/AI_AttackDesc.h"
#include "AI/AI_StateMachine.h"
#include "AI/AI_TypeDesc.h"
#include "AI/SimpleVehicle.h"
#include "AI/Vector3.h"
#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "core/CPStringMap.h"
#include "game/AnimationStart.h"
#include "game/CPGameObject.h"

class CPParticleSystem;

// One cell of a path on the AI grid.
struct AI_PathStep {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// One enemy: its kind's values, the steering vehicle that plans its motion,
// the game object that stands for it in the level, its path on the grid and
// a timed state machine (wander, pursuit, fire, melee, death, evasion). The
// AI task keeps one prototype per kind, without a body until a mission
// needs the kind; live enemies are clones of it. The physics moves the
// body; the vehicle only plans, from the body's place at every update.
//
// The entity works on every second update, and its timers count the time
// of those updates only.
class AI_Entity : public CPManagedObject, public AI_StateMachine {
public:
    // The state numbers; 5 to 7 exist in the table only.
    enum State : std::int32_t {
        Wander = 0,
        Pursuit = 1,
        Fire = 2,
        Melee = 3,
        Death = 4,
        Evasion = 8,
    };
    // The dead body lies this long, then sinks this long, this fast.
    static constexpr float kLyingTime = 1.5f;
    static constexpr float kHeavyLyingTime = 1.5f * 1.3f;
    static constexpr float kSinkTime = 5.0f;
    static constexpr float kSinkSpeed = 10.2f;

    AI_Entity(const std::string& kind, const Vector3& position, const Vector3& baseDirection);
    ~AI_Entity() override;

    std::uint32_t GetObjectSize() override { return sizeof(AI_Entity); }
    std::string GetTypeName() override { return "AI_Entity"; }

    // The per-frame tick, with the frame time.
    void Update(float dt);
    // Picks the next state from the distance to the player, a line of
    // sight and the kind's ranges.
    void Think() override;
    // The current state's behaviour, or the dead body's.
    void UpdateState(float dt) override;

    // A fresh prototype takes its kind's values and a vehicle of its own.
    void ApplyType(const AI_TypeDesc& type);
    // Why this prototype cannot be cloned into the level now; null when it can.
    const char* CloneRefusal() const;
    // A live enemy of this prototype's kind at (x, y): its own vehicle, a copy
    // of the body in the level and the physics. Empty when CloneRefusal says
    // why not.
    CPPtr<AI_Entity> Clone(float x, float y);
    // Binds the entity and the object to each other.
    void AttachGameObject(CPPtr<CPGameObject> object);
    CPPtr<CPGameObject> GetGameObject() const { return body; }

    // A hit, the damage factor already applied: health, splash and, on
    // death, the reward, the gibs and the level's report.
    void OnDamage(const Vector3& point, const Vector3& direction, float damage, bool noSplash, bool oilOnly,
                  bool weakOnly);

    // The body's animation events: the attacks happen at the report frames,
    // and the end of an attack chains the next one.
    void OnAnimationStopped();
    void OnAnimationReport(float value);
    void OnSecondAnimationReport(float value);
    // Whether the body stands on the player's screen: some of it inside the
    // chase camera's view, and its position not under what the display
    // covers (the weapon panel, the minimap), which hides it as the
    // screen's edge does. An enemy fires only then, so that no shot comes
    // from where the player cannot see. A level without a camera has no
    // screen to keep to.
    bool InView() const;

    // Movement, each with the avoidance push of the nearest obstacle ahead.
    void MoveWander(float dt);
    // Pursuit along a grid path, or directly when there is none.
    void MoveAlongPath(float dt);
    void MovePursue(float dt);
    void MoveEvade(float dt);
    // Posture: measures the tilt (righting a slightly tilted body) and
    // answers whether there is ground under the body.
    bool CheckGround();
    void RightBody();
    // Turns the body's parts to face the world heading yaw.
    void TurnBody(float yaw);

    // Starts an animation on the body, unless it plays it already and force
    // is clear.
    void PlayAnimation(const std::string& name, bool playOnce, bool force, std::int32_t firstReportFrame,
                       std::int32_t secondReportFrame);
    void PlaySound(const std::string& soundName, const Vector3& position, bool loop);
    // One line on the log: kind, state, health and place.
    void DumpInfo() const;
    // The name of a state for DumpInfo; empty for the unnamed ones.
    static const char* StateName(std::int32_t id);
    // The angle from one flat unit vector to another, counter-clockwise
    // seen from above.
    static float HeadingAngle(const Vector3& from, const Vector3& to);

    bool tickParity = false;
    CPPtr<SimpleVehicle> vehicle;
    // The waypoint path following steers to.
    Vector3 steerTarget{0, 0, 0};
    CPPtr<CPGameObject> body;
    // The kind's base direction, flat and of length 1 (or 0): the vehicle's
    // first forward and the zero of the body's heading.
    Vector3 baseDirection{0, 0, 0};
    // The body's down axis in the world, from the last ground test.
    Vector3 downAxis{0, 0, -1};
    // The body's place at the previous working update.
    Vector3 lastPosition{0, 0, 0};
    CPPtr<CPParticleSystem> smoke;
    float health = 0;
    float maxHealth = 0;
    float sightRange = 0;
    float fireRange = 0;
    float minDistance = 0;
    bool canFire = false;
    bool melee = false;
    std::string weaponWord;
    std::int32_t meleeCount = 1;
    // Height of the body's origin above its feet.
    float groundHeight = 0;
    float maxSpeed = 0;
    float rightingStrength = 0;
    // The last animation asked of the body.
    AnimationStart animation;
    std::string splashWord;
    // Angle between the body's up axis and the vertical.
    float tilt = 0;
    std::string meleeName = "melee1";
    AI_AttackDesc meleeAttack1;
    AI_AttackDesc meleeAttack2;
    AI_AttackDesc fireAttack;
    // Pursuit's stuck test, then the dead body's lying time.
    float stateTimer = 0;
    float sinkTimer = 0;
    // Travel since the last stuck test.
    float moved = 0;
    // The body is out of the physics: hits are ignored.
    bool dead = false;
    // The registry deletes the entity at its next pass.
    bool removeMe = false;
    // The body bursts into gibs when the enemy is killed.
    bool gibOnDeath = false;
    std::string kind;
    // The enemy leaves without dying: too far, or fallen through the ground.
    bool despawn = false;
    // Event name -> sound name.
    CPStringMap<std::string> sounds{100};
    // The current state's sound has been started.
    bool soundStarted = false;
    std::string soundKey;
    // Shots since the last special rocket.
    std::int32_t shotCount = 0;
    // The kill was paid and reported.
    bool deathHandled = false;
    // The AI task was told that the enemy left.
    bool removalCounted = false;
    // The level heard of the death.
    bool deathReported = false;
    std::int32_t reward = 0;
    float animationSpeed = 1.0f;

    // Path following on the AI grid (AI_Task::FindPath).
    std::int32_t pathReplanCounter = 0;
    std::int32_t pathLength = 0;
    // 1-based number of the current waypoint; 0 before the first.
    std::int32_t pathIndex = 0;
    // From the first step after the start to the target, pathLength cells.
    std::vector<AI_PathStep> path;
    // 1 following a path, 2 the last search found none, 0 done or never searched.
    std::int32_t pathState = 0;
    // The steering target in grid coordinates.
    float pathTargetX = 0;
    float pathTargetY = 0;

private:
    // Death: the level hears of a despawn, the death animation starts and
    // the body leaves the physics.
    void Kill();
    void UpdateDeadBody(float dt);
    // Stops the sound of the previous state and starts this one's once.
    void SetStateSound(const std::string& name);
    // The vehicle's forward turns toward the player.
    void FaceTarget();
    // The avoidance push for this update, ten times the vehicle's.
    Vector3 AvoidancePush();
    // The vehicle's heading on the ground, of length 1 or 0.
    Vector3 FlatHeading() const;
    // The command to the level scripts that the enemy died here, once.
    void ReportDeath();
    // One attack report (first or second) by the current animation.
    void OnReport(bool first);
    void MeleeHit(const AI_AttackDesc& attack, const Vector3& offset, const char* soundKey, bool first,
                  bool explodes);
    void Shoot(const Vector3& offset, bool first);
};
