#pragma once
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"
#include "game/GameCatalogues.h"

// A mine of the mine catalogue: a body thrown onto the ground that lies
// there for its lifetime and goes off as soon as an enemy comes within its
// trigger radius; a timed mine ("timer") also goes off when its time is up,
// any other vanishes then. It looks for enemies only once it lies still:
// in flight it is still beside the car that threw it.
class CPMine : public CPWeaponObject {
public:
    explicit CPMine(std::string name) : CPWeaponObject(std::move(name)) {}

    CPPtr<CPWeaponObject> Clone() override;
    void ListCreatedRecords(std::vector<std::string>& records) const override;
    // False once the mine has gone off or expired.
    bool Update() override;
    // 0 the record it goes off as; 1 its lifetime in seconds; 2 "timer" for
    // a timed mine; last the launch sound. False for a record name the mine
    // catalogue lacks or a model ("<name>.rdf") without a body of some mass:
    // such a mine could neither be thrown nor triggered.
    bool Init(const std::vector<std::string>& parameters) override;
    // Thrown from the position with the impulse 15 × direction; the launch
    // sound does not play.
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;
    void Retire() override;

    MineInfo info;
    std::string explosionRecord;
    float lifetime = 0;
    float age = 0;
    bool timed = false;
    // How long its body has lain still, and whether it has come to rest.
    float stillTime = 0;
    bool resting = false;

private:
    void WatchRest();
    void GoOff(const Vector3& direction, float damage);
};
