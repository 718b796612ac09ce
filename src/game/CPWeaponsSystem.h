#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "AI/Vector3.h"
#include "core/CPPtr.h"
#include "core/CPStringMap.h"
#include "core/CPTask.h"
#include "game/CPWeaponObject.h"

class CPGameObject;

// One record line of Data\weapons.dat, split.
struct WeaponRecordLine {
    std::string name;
    std::string typeWord;
    std::string parameters;
};

// The task that owns every short-lived object of play. It reads the
// prototypes of Data\weapons.dat, hands out recycled objects or clones of
// them, updates the launched ones every frame and keeps the finished ones
// for reuse. It also starts the camera shake of big explosions.
class CPWeaponsSystem : public CPTask {
public:
    // A Create nested deeper than this does nothing: a record that makes
    // itself at launch cannot recurse for ever.
    static constexpr int MaxCreateDepth = 8;
    // Objects made during one pass that the same pass still updates; the
    // rest wait for the next pass.
    static constexpr std::size_t MaxNewPerPass = 1000;

    CPWeaponsSystem();
    ~CPWeaponsSystem() override;

    std::uint32_t GetObjectSize() override { return sizeof(CPWeaponsSystem); }
    std::string GetTypeName() override { return "CPWeaponsSystem"; }
    bool Start() override;
    void Suspend() override {}
    void Update() override;
    void Resume() override {}
    int GetKind() override { return 1; }

    void Create(const std::string& name, const Vector3* position, const Vector3* direction, float damageOverride,
                CPPtr<CPGameObject> owner, const float* speedReference, bool homing);
    // The prototype of a type word's class; empty for a word not in the
    // table or a record its class cannot run.
    CPPtr<CPWeaponObject> CreatePrototype(const std::string& name, const std::string& typeWord,
                                          const std::string& parameterText);
    // Appends a prototype to a record's pool, as a line of the file does.
    void AddPrototype(const std::string& name, CPPtr<CPWeaponObject> prototype);
    // Drops every live object; the pools keep theirs.
    void Clear();

    // The text of Data\weapons.dat, line by line, into the pools; answers
    // how many prototypes were made.
    std::size_t ReadRecords(std::string_view text);

    // Whether the word names a class of the table (built yet or not).
    static bool IsTypeWord(const std::string& word);
    // Splits one record line; false when it holds no name.
    static bool SplitLine(const std::string& line, WeaponRecordLine& out);
    // The parameter text at ";", quotes honoured, each parameter trimmed.
    static std::vector<std::string> SplitParameters(const std::string& text);

    const std::list<CPPtr<CPWeaponObject>>& GetLive() const { return m_live; }
    // How many times the record was launched since the start; the first
    // launch of each is noted in the verbose log.
    std::uint32_t GetLaunchCount(const std::string& name) const;
    // The pool of a record; null when no line defined it.
    const std::vector<CPPtr<CPWeaponObject>>* GetPool(const std::string& name) const;

    static CPWeaponsSystem* Get() { return s_instance; }

private:
    // Gives back the bodies a live object holds in the physics, then drops it.
    static void Retire(const CPPtr<CPWeaponObject>& object);
    void StartShake(const std::string& name, const Vector3* position);
    // A record whose launch creates itself, at once or through the records
    // it creates, would multiply every frame until the game stalls: each is
    // named and its pool dropped. typeWords: the records made, with theirs.
    void RefuseSelfCreatingRecords(const std::map<std::string, std::string>& typeWords);

    std::list<CPPtr<CPWeaponObject>> m_live;
    CPStringMap<std::vector<CPPtr<CPWeaponObject>>> m_pools{100};
    CPStringMap<std::uint32_t> m_launches{100};
    int m_createDepth = 0;
    static CPWeaponsSystem* s_instance;
};

CPWeaponsSystem* GetWeaponsSystem();
