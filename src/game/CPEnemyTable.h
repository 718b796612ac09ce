#pragma once
#include <string>
#include <string_view>

#include "core/CPStringMap.h"

class RecordFaults;

// What the scripts ask about an enemy type, by its name: the five fields
// that follow the name on its line of enemies.dat.
struct EnemyInfo {
    float numberA = 0;  // field 1
    float numberB = 0;  // field 3
    std::string textC;  // field 4
    std::string textD;  // field 2
    std::string textE;  // field 5
};

class CPEnemyTable {
public:
    CPEnemyTable();
    virtual ~CPEnemyTable();
    CPEnemyTable(const CPEnemyTable&) = delete;
    CPEnemyTable& operator=(const CPEnemyTable&) = delete;

    // False when the file cannot be read; the table then stays as it was.
    // A file that yields no records is named in a warning.
    bool Load(const std::string& fileName);
    // Lines "name field1;field2;field3;field4;field5"; a later line of the
    // same name replaces the earlier record. Answers how many lines it read.
    std::size_t Read(std::string_view text, RecordFaults* faults = nullptr);

    // The record of a name, an empty one added when it is missing.
    EnemyInfo& Get(std::string_view name) { return m_enemies[name]; }
    const EnemyInfo* Find(std::string_view name) const { return m_enemies.Find(name); }
    std::size_t Size() const { return m_enemies.Size(); }

    static CPEnemyTable* Get() { return s_instance; }

private:
    CPStringMap<EnemyInfo> m_enemies{100};

    static CPEnemyTable* s_instance;
};
