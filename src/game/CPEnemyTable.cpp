/*
 * Keeps a table of enemy records keyed by name and fed from text lines. Load reads a file and
 * hands its text to Read, which stores one record per data line. s_instance points at the most
 * recently constructed table, and a table clears it on destruction only if it is still that one.
 */
#include "game/CPEnemyTable.h"

#include "core/CPLog.h"
#include "files/CPFileReader.h"
#include "files/RecordFaults.h"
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
    RecordFaults faults(fileName);
    // A file with no data lines is still a successful load: it logs a warning instead of a fault
    // report.
    if (Read(reader.GetText(), &faults) == 0) LogNoRecords(fileName);
    else faults.Report();
    return true;
}

std::size_t CPEnemyTable::Read(std::string_view text, RecordFaults* faults)
{
    std::size_t read = 0;
    ForEachDataLine(text, [&](const std::string& line) {
        ++read;
        // Only the name and the first blank-separated piece after it count,
        // so a field holding a blank must be quoted.
        const DataFields pieces(line, " ");
        const DataFields fields(pieces.Text(1), ";");
        // The line is judged for the fault report but stored either way, even without a field
        // piece.
        if (faults) faults->Add(pieces.Count() >= 2 && fields.Reads(5, {0, 2}), line);
        // The map's index creates a missing record, so a repeated name overwrites all five fields
        // of the earlier one.
        EnemyInfo& info = m_enemies[pieces.Text(0)];
        info.numberA = fields.Float(0);
        info.textD = fields.Text(1);
        info.numberB = fields.Float(2);
        info.textC = fields.Text(3);
        info.textE = fields.Text(4);
    });
    return read;
}
