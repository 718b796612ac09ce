#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"

class CPPlayer;

// A pickup standing in the level: the player collects it by driving within
// 4 units of it (the height does not count), which shows its text and gives
// its effect: a few seconds of slow motion, more mines, armour, one more
// super weapon, or a weapon upgrade. Uncollected, it goes after its
// lifetime.
class CPBonus : public CPWeaponObject {
public:
    enum Kind : std::int32_t { KindNone = -1, KindTime = 0, KindMoney = 1, KindArmor = 2, KindSuper = 3, KindLaser = 4 };
    // Collected from nearer than this, horizontally.
    static constexpr float PickupRadius = 4.0f;
    // The slowest the slow motion goes, and when it holds and ends.
    static constexpr float SlowScale = 0.5f;

    explicit CPBonus(std::string name) : CPWeaponObject(std::move(name)) {}

    CPPtr<CPWeaponObject> Clone() override;
    void ListCreatedRecords(std::vector<std::string>& records) const override;
    bool Update() override;
    // 0 the model (".rdf" appended); 1 the record made where it appears;
    // 2 where it vanishes; 3 where it is collected; 4 its lifetime; 5 the
    // kind word ("time", "money", "armor", "super", "laser_u"; any other
    // is never collected); last the launch sound.
    bool Init(const std::vector<std::string>& parameters) override;
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;
    // A slow motion cut short (the level stops) gives the game its speed
    // and the sounds their pitch back.
    void Retire() override;

    static Kind KindOf(const std::string& word);
    // Whether the player may collect a bonus of the kind now.
    static bool MayCollect(Kind kind, const CPPlayer& player);

    std::string appearRecord;
    std::string expireRecord;
    std::string pickupRecord;
    float lifetime = 0;
    float timer = 0;
    bool active = false;
    // 0 slowing down, 1 holding, 2 speeding up.
    std::int32_t phase = 0;
    float scale = 1.0f;
    Kind kind = KindNone;
    std::string kindWord;

private:
    void CreateHere(const std::string& record, const Vector3& direction);
    // One update of the slow motion; false once it is over.
    bool SlowMotion();
    void ApplyEffect(CPPlayer& player);
};
