#include "game/CPEnemyTable.h"

#include "files/CPFileReader.h"
#include "game/DataFields.h"

CPEnemyTable* CPEnemyTable::s_instance = nullptr;

CPEnemyTable::CPEnemyTable()
{
    s_instance = this;
}

CPEnemyTable::~CPEnemyTable()
{
    if (s_instance == this) s_instance = nullptr;
}

bool CPEnemyTable::Load(const std::string& fileName)
{
    CPFileReader reader(fileName, false);
    if (FAILED(reader.Load())) return false;
    Read(reader.GetText());
    return true;
}

void CPEnemyTable::Read(std::string_view text)
{
    ForEachDataLine(text, [&](const std::string& line) {
        // Only the name and the first blank-separated piece after it count,
        // so a field holding a blank must be quoted.
        const DataFields pieces(line, " ");
        const DataFields fields(pieces.Text(1), ";");
        EnemyInfo& info = m_enemies[pieces.Text(0)];
        info.numberA = fields.Float(0);
        info.textD = fields.Text(1);
        info.numberB = fields.Float(2);
        info.textC = fields.Text(3);
        info.textE = fields.Text(4);
    });
}
