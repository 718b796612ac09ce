#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "AI/Vector3.h"
#include "core/CPPtr.h"
#include "game/CPGameObject.h"
#include "game/GameCatalogues.h"

class CNSound;
class CPRenderObject;
struct Particle;

// The player's armed car: the driver's inputs, the engine's heat, three
// weapon slots with their magazines, the mine launcher, health, what the
// fitted equipment changes, the muzzle flashes and the laser sight. The
// car model drives it; this object only hands the car throttle and
// steering every frame, aims and fires the selected weapon, and keeps
// score of its health. The level creates one per loaded level.
class CPPlayer : public CPGameObject {
public:
    // The fire modes SelectWeapon picks from the weapon name.
    static constexpr std::int32_t kNoFireMode = 15;
    static constexpr std::int32_t kFlameMode = 14;
    static constexpr std::int32_t kLobMode = 8;
    // The nine weapon sounds, by their place in m_weaponSounds.
    enum WeaponSound : std::int32_t {
        SoundFlame, SoundRocket2, SoundRocket3, SoundHmgun1, SoundHmgun2, SoundHmgun3,
        SoundPlasma1, SoundPlasma2, SoundPlasma3, WeaponSoundCount
    };
    static const char* const kWeaponSoundFiles[WeaponSoundCount];

    CPPlayer();
    ~CPPlayer() override;

    void Deactivate() override;

    // The frame's step: engine heat, drive, mines, magazine refill, muzzle
    // flash, engine sound, repair and income.
    void Update();
    // The first filled slot of the current car, then SelectWeapon.
    void ChooseStartWeapon();
    // Applies the current slot: its model, record, flashes and fire mode.
    void SelectWeapon();
    // Aims at the point (the object, when it has a rigid body, gives the
    // aim's height), draws the laser sight and fires when allowed.
    void Fire(const Vector3& point, CPPtr<CPGameObject> object);
    // One shell casing from the weapon object.
    void EjectShell(CPGameObject* weapon);
    // The flame particles' callback: gathers what the flame touches into
    // the owner's hit set.
    static void FlameParticleStep(CPManagedObject* owner, Particle& particle);
    // The current car configuration into the car's state; always true.
    bool ApplyEquipment();
    // True while the player lives after the hit.
    bool Damage(float amount);
    void Kill();
    void PrevWeapon();
    void NextWeapon();

    // The fire mode of a weapon name, and the name of its model child.
    static std::int32_t FireModeOf(const std::string& weaponName);
    static std::string BaseNameOf(const std::string& weaponName);
    // The launch elevation that throws at speed 17 under gravity 9.8 to a
    // point h away horizontally (the steep solution, pi/4 beyond reach).
    static float LobAngle(float h);

    // Read and written by the script functions, the level and the display.
    float steering = 0;
    float throttle = 0;
    std::int32_t weaponSlot = 0;
    std::string weaponName;
    bool reloading = false;
    float engineTemperature = 0;
    CPPtr<CPGameObject> currentWeapon;
    std::array<CPPtr<CPGameObject>, 4> flashes;
    std::int32_t flashIndex = 0;
    std::string mineName;
    float flashTimer = 0;
    bool flashLit = false;
    std::array<float, 3> reloadFractions{1.0f, 1.0f, 1.0f};
    WeaponInfo weaponRecord;
    bool dropMine = false;
    bool minesFitted = false;
    bool fire = false;
    std::int32_t fireMode = 0;
    float shotTimer = 0;
    EngineInfo engineRecord;
    CPPtr<CNSound> engineSound;
    std::array<CPPtr<CNSound>, WeaponSoundCount> weaponSounds;
    bool engineSoundRestart = false;
    float health = 100000.0f;
    float maxHealth = 100000.0f;
    bool dead = false;
    float repairRate = 0;
    float bulletsFactor = 1.0f;
    float firerateFactor = 1.0f;
    float regenerationFactor = 1.0f;
    float income = 0;
    bool laserOn = false;
    CPPtr<CPGameObject> laserBeam;
    CPPtr<CPRenderObject> laserMesh;
    bool deathReported = false;
    MineInfo mineRecord;
    float flameDamageTimer = 0;
    float mineTimer = 0;
    float mineFill = 0;
    float barrelAngle = 0;
    // The nose's view until the first aim, so that the first SelectWeapon
    // and the mine drop read numbers.
    Vector3 aimPoint{0, -10, 0};
    Vector3 aimVector{0, -1, 0};
    float lobAngle = 0.785398163f;

    // The objects the flames touched since the last Fire; each holds a
    // reference through the set's CPPtr.
    struct PtrHash {
        std::size_t operator()(const CPPtr<CPGameObject>& p) const { return std::hash<CPGameObject*>()(p.Get()); }
    };
    std::unordered_set<CPPtr<CPGameObject>, PtrHash> hitSet{100};

    // The speed handed to the objects of the last shot.
    float shotSpeed = 0;

private:
    // The nose's aim: 10 units ahead, level.
    void AimAhead();
    void BuildLaser();
    void DrawLaser();
    // The shot of the current mode at the lit flash's position M along d.
    void FireShots(const Vector3& M, const Vector3& d, const Vector3& forward);
    void StopEngineSound();
    void StepWeapon(int step);
    // The weapons system and the damage rules, as the player uses them.
    static void CreateShot(const std::string& record, const Vector3& position, const Vector3& direction,
                           float damage, CPPtr<CPGameObject> owner, float* speed, bool homing);
    static void HitWithFlame(const CPPtr<CPGameObject>& target, const Vector3& point, const Vector3& direction,
                             float damage);
    static void SetDamageFactor(float factor);

    bool m_aimSet = false;
    float m_turnAngle = 0;
};
