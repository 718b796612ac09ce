#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AI/Vector3.h"
#include "core/CPPtr.h"
#include "game/CPGameObject.h"
#include "scene/CPRenderObject.h"
#include "Sound/CNSound.h"

// The base of every object the weapons system builds from a record of
// Data\weapons.dat: shots, rockets, explosions, mines, pickups, debris,
// sparks and splashes. The prototype is built from the record once; clones
// are launched and updated every frame until they report they are done.
class CPWeaponObject : public CPGameObject {
public:
    explicit CPWeaponObject(std::string name);
    ~CPWeaponObject() override;

    // A new object of the same class, ready to be launched.
    virtual CPPtr<CPWeaponObject> Clone() = 0;
    // One frame; false when the object is finished.
    virtual bool Update() = 0;
    // Reads the record's parameters; the base takes the last one as the
    // launch sound. False when the record cannot run: its line is dropped.
    virtual bool Init(const std::vector<std::string>& parameters);
    // Starts a flight or an effect; the base records the launch values,
    // turns the model's -y onto the direction and plays the launch sound.
    virtual void Launch(const Vector3* position, const Vector3* direction, float damageOverride,
                        CPPtr<CPGameObject> owner, const float* speedReference, bool homing);

    // The records of Data\weapons.dat a launch of this one creates, at once
    // or later (its hit, its explosion, what it throws): the load refuses a
    // record that would create itself without end.
    virtual void ListCreatedRecords(std::vector<std::string>& /*records*/) const {}

    // Called when the weapons system drops the object while it is live:
    // what it holds outside itself (a body in the physics) goes back.
    virtual void Retire() {}

    // The launch sound (shared) and its mode go to a clone.
    void CopyPrototypeFields(CPPtr<CPWeaponObject> target);

    // The deep copy of a model or a prototype; the object keeps its own
    // name, its record's: a finished one goes back to the pool of that name,
    // and some classes read it.
    void CopyFrom(CPPtr<CPGameObject> source) override;

    // Makes this object a copy of the model file, loaded with the world's
    // material types (from 20 up); a file that does not load leaves it as
    // it was.
    void CopyModel(const std::string& fileName);

    // Fills a mesh with the one quad a beam or streak draws: four opaque
    // white corners with the texture coordinates given, the indices 0, 1, 2,
    // 0, 2, 3, and the world corners as a copy for the flight to rewrite.
    static void BuildQuad(CPRenderObject& mesh, const float coordinates[4][2]);

    // The rotation turning the model's -y onto the direction; none for a
    // zero direction.
    static bool TurnOnto(const Vector3& direction, plat::Quaternion& rotation);

    // Parameter i of a record: empty text or 0 where the list is short.
    // Numbers are read leniently: blanks skipped, the number stops at the
    // first character that does not fit, 0 when none stands there (or
    // what stands there is not a finite float).
    static std::string Param(const std::vector<std::string>& parameters, std::size_t index);
    static float ParamFloat(const std::vector<std::string>& parameters, std::size_t index);
    static std::int32_t ParamInt(const std::vector<std::string>& parameters, std::size_t index);

    Vector3 startPoint{0, 0, 0};
    Vector3 direction{0, 0, 0};
    CPPtr<CNSound> launchSound;
    std::string soundName;
    float damageOverride = -1;
    bool is2d = false;
    bool homing = false;
    CPPtr<CPRenderObject> ownMesh;
};
