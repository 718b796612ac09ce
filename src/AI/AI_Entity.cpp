// The enemy's state machine: construction, the per-frame tick, thinking,
// the states' behaviour, death and the dead body. Movement is in
// AI_EntityMove.cpp, the attacks in AI_EntityAttack.cpp, cloning and
// damage in AI_EntityDamage.cpp.
#include "AI/AI_Entity.h"

#include <cmath>
#include <cstdio>

#include "AI/AI_Task.h"
#include "AI/AI_WorkTimes.h"
#include "core/CPLog.h"
#include "core/CPRandom.h"
#include "game/CPCamera.h"
#include "game/CPLevel.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "platform/math/Matrix.h"
#include "Render/CPPerspectiveCamera.h"
#include "scene/CPParticleSystem.h"
#include "script/CPScriptManager.h"
#include "Sound/CNAudio.h"
#include "Sound/CNSound.h"

namespace {

// Half the side of the box that stands for an enemy in the view test.
constexpr float kViewHalfSize = 0.75f;

bool IsHeavyKind(const std::string& kind)
{
    return kind == "walker" || kind == "walker_2" || kind == "walker3" || kind == "tankjr";
}

float Distance(const Vector3& a, const Vector3& b)
{
    return static_cast<float>(Vector3::Length(a.Minus(b)));
}

// Turns shadows off on the object and then, depth first, on every non-null descendant, so the
// sinking body and all its parts stop casting shadows.
void ClearShadows(CPGameObject& object)
{
    object.SetShadow(false);
    for (const CPPtr<CPGameObject>& child : object.GetChildren())
        if (child) ClearShadows(*child);
}

}  // namespace

AI_Entity::AI_Entity(const std::string& kind, const Vector3& position, const Vector3& direction)
    : baseDirection{direction.x, direction.y, 0}, lastPosition(position), kind(kind)
{
    baseDirection = plat::Vec3Normalize(baseDirection);
    // The second number is each state's duration in the time Update counts. Once timeInState
    // reaches it, Think picks again, so pursuit and evasion reconsider four times as often as
    // wander, fire and melee.
    AddState(Wander, 3.0f);
    AddState(Pursuit, 0.25f);
    AddState(Evasion, 0.25f);
    AddState(Fire, 3.0f);
    AddState(Melee, 3.0f);
    AddState(Death, 4.0f);
    AddState(5, 1.0f);
    AddState(6, 1.0f);
    AddState(7, 1.0f);
    // Enemies of one wave plan their paths on different frames.
    pathReplanCounter = PRand() % 5;
}

AI_Entity::~AI_Entity()
{
    // The body may outlive its entity in other hands: it must not keep
    // pointing here.
    if (body && body->GetAIEntity() == this) body->SetAIEntity(nullptr);
    smoke = nullptr;
    body = nullptr;
    vehicle = nullptr;
}

void AI_Entity::Update(float dt)
{
    // The flag flips before the test, so the first call after construction works and then every
    // second one does. dt is not doubled, so every timer advances only by the frames that work.
    tickParity = !tickParity;
    if (!tickParity) return;
    // Prototypes have no vehicle or no body in the level: they are never run.
    if (!vehicle || !body) return;
    // A fresh entity has no state yet. Think puts it in pursuit, unless its health is 0 or less;
    // then it stays stateless and is asked again on the next working update.
    if (!currentState) {
        Think();
        return;
    }
    UpdateState(dt);
    if (!currentState) return;
    // Starting from 0 with dt 0.1, a 0.25 state grows to 0.1, 0.2 and 0.3, so the fourth working
    // update calls Think.
    if (timeInState >= currentState->duration)
        Think();
    else
        timeInState += dt;
}

float AI_Entity::HeadingAngle(const Vector3& from, const Vector3& to)
{
    // The signed angle by its sine and cosine: right angles are right angles
    // (a cosine near 0 does not mean no turn), and a zero vector is no turn.
    const double cosine = from.Dot(to);
    // The z component of the cross product, so the angle is counter-clockwise seen from above. For
    // example, from (1,0,0) to (0,1,0) gives cosine 0 and sine 1, and atan2 returns +π/2.
    const double sine = static_cast<double>(from.x) * to.y - static_cast<double>(from.y) * to.x;
    if (cosine == 0 && sine == 0) return 0;
    return static_cast<float>(std::atan2(sine, cosine));
}

Vector3 AI_Entity::FlatHeading() const
{
    const Vector3 f = vehicle->GetForward();
    return plat::Vec3Normalize({f.x, f.y, 0});
}

bool AI_Entity::InView() const
{
    const CPLevel* level = GetLevel();
    const CPPtr<CPCamera> camera = level ? level->GetCamera() : CPPtr<CPCamera>();
    const CPPtr<CPPerspectiveCamera> view = camera ? camera->GetPerspectiveCamera() : CPPtr<CPPerspectiveCamera>();
    // Without a level, camera or perspective view there is no screen, so the enemy counts as in
    // view. This means level is only dereferenced below, where a view exists and so does the
    // level.
    if (!view) return true;
    if (!body) return false;
    // A box the size of a small enemy round where it stands.
    const Vector3 B = body->GetPosition();
    const float lo[3] = {B.x - kViewHalfSize, B.y - kViewHalfSize, B.z - kViewHalfSize};
    const float hi[3] = {B.x + kViewHalfSize, B.y + kViewHalfSize, B.z + kViewHalfSize};
    return view->IsBoxVisible(lo, hi) && !level->IsUnderTheDisplay(B);
}

void AI_Entity::Think()
{
    // A dead or dying enemy never changes state again.
    if (health <= 0) return;
    if (!currentState) {
        EnterState(Pursuit);
        return;
    }
    CPLevel* level = GetLevel();
    const CPPtr<CPPlayer> player = level ? level->GetPlayer() : CPPtr<CPPlayer>();
    // Nothing to measure against: the enemy stays as it is.
    if (!player || !body || !vehicle) return;

    const Vector3 P = player->GetPosition();
    const Vector3 B = body->GetPosition();
    const Vector3 toPlayer = P.Minus(B);
    const float d = static_cast<float>(Vector3::Length(toPlayer));

    // A player right above has no direction on the ground: the rays look
    // along the enemy's heading instead of along a vector of no numbers.
    Vector3 flat = plat::Vec3Normalize({toPlayer.x, toPlayer.y, 0});
    if (flat.x == 0 && flat.y == 0) flat = FlatHeading();

    const AI_WorkTimer timer(&AI_WorkTimes::rays);
    // The melee test casts a ray at height 1.5 toward the player, twice as long as the distance.
    // The length left in it after IntersectRay, times 5/6, must not exceed the shorter melee
    // offset. With an offset of length 3, a reach of up to 3.6 counts.
    bool inReach = false;
    if (melee) {
        RayQuery reach;
        reach.skip = body;
        reach.origin = {B.x, B.y, 1.5f};
        reach.direction = flat;
        reach.length = 2 * d;
        player->IntersectRay(reach);
        float r = static_cast<float>(Vector3::Length(meleeAttack1.firstOffset));
        const float r2 = static_cast<float>(Vector3::Length(meleeAttack2.firstOffset));
        if (meleeCount > 1 && r2 < r) r = r2;
        inReach = reach.length * 0.8333333f <= r;
    }

    bool sight = false;
    // A zero distance gives no direction to divide by, so sight stays false. Otherwise sight holds
    // only when the first thing the ray hits belongs to the player.
    if (d > 0) {
        RayQuery look;
        look.skip = body;
        look.origin = B;
        look.direction = toPlayer.DividedBy(d);
        look.length = d;
        sight = level->CrossRayEx(look, true) && look.hitOwner.Get() == player.Get();
    }

    const std::int32_t s = currentState->id;
    std::int32_t n = s;
    bool change = false;
    // Wander and evasion always end at the next think. Pursuit checks in order: out of sight range
    // (despawn), too close for a ranged kind, melee reach, then fire. Fire starts only 2 units
    // inside fireRange but lasts until fireRange itself. With fireRange 20, it begins under 18 and
    // ends at 20. States 5 to 7 stay as they are.
    switch (s) {
    case Wander:
    case Evasion:
        if (d > sightRange) {
            n = Death;
            despawn = true;
        } else {
            n = Pursuit;
        }
        change = true;
        break;
    case Pursuit:
        if (d > sightRange) {
            n = Death;
            despawn = true;
            change = true;
        } else if (!melee && d < minDistance) {
            n = Evasion;
            change = true;
        } else if (melee && inReach) {
            n = Melee;
            change = true;
        } else if (canFire && d + 2.0f < fireRange && sight && InView()) {
            stateTimer = 0;
            n = Fire;
            change = true;
        }
        break;
    case Melee:
        // Melee falls to fire whenever the kind can fire, without checking range or sight. The
        // fire state's next think does that check.
        n = inReach ? Melee : canFire ? Fire : Pursuit;
        change = n != s;
        break;
    case Fire:
        if (!melee && d < minDistance)
            n = Evasion;
        else if (melee && inReach)
            n = Melee;
        else if (fireRange > d && sight && InView())
            n = Fire;
        else if (fireRange == d && sight && InView())
            n = s;
        else
            n = Pursuit;
        change = n != s;
        break;
    default:
        break;
    }
    // A real change stops the vehicle and lets the new state's sound start once.
    if (change) {
        vehicle->SetSpeed(0);
        soundStarted = false;
    }
    EnterState(n);
}

void AI_Entity::FaceTarget()
{
    const AI_Task* task = AI_Task::Get();
    if (!task) return;
    // Aims at the AI task's player vehicle, not the level's player. The forward keeps the height
    // difference, unlike FlatHeading.
    const Vector3 v = task->playerVehicle->GetPosition().Minus(vehicle->GetPosition());
    const double length = Vector3::Length(v);
    // Standing on the player there is no way to face: the heading stays, as
    // a zero forward would leave the vehicle unable ever to move again.
    if (!(length > 0)) return;
    const Vector3 f = v.DividedBy(static_cast<float>(length));
    vehicle->SetForward(f.x, f.y, f.z);
}

void AI_Entity::UpdateState(float dt)
{
    // Once dead, only the body's lying and sinking run.
    if (dead) {
        UpdateDeadBody(dt);
        return;
    }
    const Vector3 B = body->GetPosition();
    if (B.z < 0) {
        // Fell through the ground.
        despawn = true;
        health = 0;
        Kill();
        removeMe = true;
        UpdateDeadBody(dt);
        return;
    }

    // The physics moves the body, and the vehicle is put where the body is, so planning always
    // starts from the real place.
    moved += Distance(lastPosition, B);
    lastPosition = B;
    vehicle->SetPosition(B.x, B.y, B.z);

    const CPPtr<CPPhysicData> data = body->GetPhysicData();
    if (CheckGround()) {
        if (data) data->applyStoredMotion = true;
        switch (currentState ? currentState->id : -1) {
        case Evasion:
            MoveEvade(dt);
            PlayAnimation("run", false, false, 0, -1);
            SetStateSound("run");
            break;
        case Wander:
            MoveWander(dt);
            PlayAnimation("run", false, false, 0, -1);
            SetStateSound("run");
            break;
        case Pursuit:
            PlayAnimation("run", false, false, 0, -1);
            SetStateSound("run");
            MoveAlongPath(dt);
            stateTimer += dt;
            // Every 0.75 s of pursuit, travel under 0.5 in that span counts as stuck and switches
            // to wander. The travel count restarts either way.
            if (stateTimer > 0.75f) {
                // Stuck: wander off for a while, keeping the speed.
                if (moved < 0.5f) {
                    EnterState(Wander);
                    soundStarted = false;
                }
                stateTimer = 0;
                moved = 0;
            }
            break;
        case Fire:
            FaceTarget();
            PlayAnimation("fire", true, true, fireAttack.firstReportFrame, fireAttack.secondReportFrame);
            SetStateSound("fire");
            break;
        case Melee: {
            FaceTarget();
            const AI_AttackDesc& attack = meleeName == "melee1" ? meleeAttack1 : meleeAttack2;
            PlayAnimation(meleeName, true, true, attack.firstReportFrame, attack.secondReportFrame);
            SetStateSound(meleeName);
            break;
        }
        case Death:
            health = 0;
            Kill();
            break;
        default:
            break;
        }

        const Vector3 n = FlatHeading();
        const float yaw = HeadingAngle(baseDirection, n);
        // The body turns and takes the stored flat velocity (heading times speed) only while its
        // down axis is within about 11.5° of straight down. A more tilted body gets no stored
        // motion.
        if (downAxis.z < -0.98f && !dead) {
            TurnBody(yaw);
            if (data && data->rigidBody) {
                const float s = vehicle->GetSpeed();
                data->storedVelocity[0] = n.x * s;
                data->storedVelocity[1] = n.y * s;
                data->storedVelocity[2] = 0;
            }
        } else if (data) {
            data->applyStoredMotion = false;
        }
        return;
    }

    // In the air, the stored motion stops once the body is lower than twice its ground height. An
    // airborne enemy beyond sight range despawns, unless its leaving or death was already told.
    if (data && B.z < 2 * groundHeight) data->applyStoredMotion = false;
    RightBody();
    CPLevel* level = GetLevel();
    const CPPtr<CPPlayer> player = level ? level->GetPlayer() : CPPtr<CPPlayer>();
    if (player && Distance(player->GetPosition(), B) > sightRange && !removalCounted && !deathReported) {
        despawn = true;
        health = 0;
        Kill();
        removeMe = true;
    }
}

void AI_Entity::Kill()
{
    // A despawn tells the level scripts and the AI task once. The removalCounted and deathReported
    // checks keep a reported death from also counting as a removal.
    if (despawn && !removalCounted && !deathReported) {
        if (CPScriptManager* scripts = GetScriptManager()) scripts->SendCommandByCategory("level", "enemy_invisible", kind);
        if (AI_Task* task = AI_Task::Get()) task->OnEnemyRemoved(kind);
        removalCounted = true;
    }
    const std::string name = PRand() % 2 + 1 == 1 ? "death1" : "death2";
    // Only a real death plays a death animation and sound, and only the first time Kill runs.
    if (!dead && !despawn) {
        PlayAnimation(name, true, false, -1, -1);
        SetStateSound(name);
    }
    if (!body) {
        dead = true;
        return;
    }
    const CPPtr<CPPhysicData> data = body->GetPhysicData();
    if (data) data->applyStoredMotion = false;
    dead = true;
    // The body leaves the physics entirely and is drawn as a group. Hits are ignored from here on
    // because dead is set.
    if (data) data->DestroyBody();
    if (CPPhysics* physics = GetPhysics()) physics->RemoveObject(body);
    body->SetCollision(false);
    body->SetDrawableKind(DrawableGroup);
}

void AI_Entity::UpdateDeadBody(float dt)
{
    // A despawned body does not lie or sink. It is killed once and then flagged for the registry
    // to delete.
    if (despawn) {
        if (!removeMe) {
            health = 0;
            Kill();
            removeMe = true;
        }
        return;
    }
    stateTimer += dt;
    const float lying = IsHeavyKind(kind) ? kHeavyLyingTime : kLyingTime;
    // stateTimer is reset when the death animation stops, so lying counts from the end of the
    // fall. A light kind lies 1.5 and a heavy one 1.95 before sinking.
    if (stateTimer <= lying) return;

    sinkTimer += dt;
    ClearShadows(*body);
    Vector3 p = body->GetPosition();
    // Sinking 10.2 per second for 5 s lowers the body by 51 before it is flagged for removal. The
    // position is written in place, so bounds, transform and any animated physics body must be
    // refreshed by hand.
    p.z -= kSinkSpeed * dt;
    body->GetPosition() = p;
    body->SetBoundsValid(false);
    body->SetDirty();
    if (const CPPtr<CPPhysicData> data = body->GetPhysicData(); data && data->animatedBody) data->SetBodyPosition(p);
    body->UpdateTransform();
    if (sinkTimer > kSinkTime) removeMe = true;
}

void AI_Entity::SetStateSound(const std::string& name)
{
    CNAudio* audio = GetAudio();
    // Changing the event stops the previous event's sound, if it had one and audio exists.
    if (soundKey != name)
        if (const std::string* previous = sounds.Find(soundKey); previous && audio) audio->StopSound(*previous);
    soundKey = name;
    // Each state's sound starts only once, until Think or an animation end clears soundStarted.
    // Only "run" loops.
    if (soundStarted) return;
    if (const std::string* sound = sounds.Find(name)) {
        soundStarted = true;
        PlaySound(*sound, body ? body->GetPosition() : lastPosition, name == "run");
    }
}

void AI_Entity::PlayAnimation(const std::string& name, bool playOnce, bool force, std::int32_t firstReportFrame,
                              std::int32_t secondReportFrame)
{
    if (animation.name == name && !force) return;
    AnimationStart start;
    start.name = name;
    // Only a play-once start sets a repeat count of 1 and the report frames. A looping start keeps
    // AnimationStart's own values for them.
    if (playOnce) {
        start.repeatCount = 1;
        start.firstReportFrame = firstReportFrame;
        start.secondReportFrame = secondReportFrame;
    }
    start.speed = animationSpeed;
    animation = start;
    if (body) body->StartAnimation(animation, false);
}

void AI_Entity::PlaySound(const std::string& soundName, const Vector3& position, bool loop)
{
    CNAudio* audio = GetAudio();
    if (!audio) return;
    const CPPtr<CNSound> sound = audio->GetSound(soundName);
    if (!sound) return;
    audio->SetSoundPosition(sound, position, {0, 0, 0});
    // A sound already playing is stopped and rewound, so it restarts from the beginning at the new
    // position.
    if (sound->IsPlaying()) {
        sound->Stop();
        sound->Rewind();
    }
    sound->Play(0, loop ? plat::PlayLooping : 0);
}

const char* AI_Entity::StateName(std::int32_t id)
{
    switch (id) {
    case Wander: return "wander";
    case Pursuit: return "pursuit";
    case Fire: return "fire";
    case Melee: return "melee";
    case Death: return "death";
    case Evasion: return "evasion";
    // Ids 5 to 7 and any unknown id have no name.
    default: return "";
    }
}

void AI_Entity::DumpInfo() const
{
    // An entity without a body logs its last known position.
    const Vector3 p = body ? body->GetPosition() : lastPosition;
    GetLog()->Write(kLogInfo, "AI_Entity %s: state \"%s\", health %g of %g, at %g, %g, %g%s\n", kind.c_str(),
                    StateName(GetStateId()), static_cast<double>(health), static_cast<double>(maxHealth),
                    static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                    dead ? ", dead" : "");
}
