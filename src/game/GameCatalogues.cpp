/*
 * Reads the shop catalogue files into CPCatalogue records. ReadCatalogue walks the text with
 * ForEachDataLine and splits each line at ";". The record type then picks overloads of Fill, which
 * copies fields by position, and Reads, which checks the layout. Every line is stored whatever the
 * check says; the check's result goes only to the optional RecordFaults. BumperInfo, EquipmentInfo
 * and ArmorInfo have no overloads of their own and bind to the ValuedItemInfo ones through their
 * base.
 */
#include "game/GameCatalogues.h"

#include "files/RecordFaults.h"
#include "game/DataFields.h"

namespace {

// Field 0 is the item name; the record's fields follow in line order.
void Fill(const DataFields& f, WeaponInfo& r)
{
    r.displayKey = f.Text(1);
    r.price = f.Int(2);
    r.ammoPerShot = f.Int(3);
    r.float2 = f.Float(4);
    r.integer3 = f.Int(5);
    r.damage = f.Float(6);
    r.reloadRate = f.Float(7);
    r.capacity = f.Int(8);
    r.fireRate = f.Float(9);
    r.float8 = f.Float(10);
    r.descriptionKey = f.Text(11);
    r.unlockMission = f.Int(12);
}

void Fill(const DataFields& f, MineInfo& r)
{
    r.displayKey = f.Text(1);
    r.price = f.Int(2);
    r.ammoPerMine = f.Int(3);
    r.float2 = f.Float(4);
    r.float3 = f.Float(5);
    r.capacity = f.Int(6);
    r.dropRate = f.Float(7);
    r.triggerRadius = f.Float(8);
    r.float7 = f.Float(9);
    r.descriptionKey = f.Text(10);
    r.unlockMission = f.Int(11);
}

void Fill(const DataFields& f, SuperWeaponInfo& r)
{
    r.displayKey = f.Text(1);
    r.price = f.Int(2);
    r.descriptionKey = f.Text(3);
    r.unlockMission = f.Int(4);
}

void Fill(const DataFields& f, ValuedItemInfo& r)
{
    r.displayKey = f.Text(1);
    r.price = f.Int(2);
    r.value = f.Float(3);
    r.descriptionKey = f.Text(4);
    r.unlockMission = f.Int(5);
}

void Fill(const DataFields& f, EngineInfo& r)
{
    r.displayKey = f.Text(1);
    r.price = f.Int(2);
    // Fields 3, 4 and 5 fill carParams[0..2], so the heating rate comes from field 6.
    for (int i = 0; i < 3; ++i) r.carParams[i] = f.Float(3 + i);
    r.heatingRate = f.Float(6);
    r.coolingRate = f.Float(7);
    r.descriptionKey = f.Text(8);
    r.unlockMission = f.Int(9);
}

// Whether a line has the fields of its record, numbers where they belong.
bool Reads(const DataFields& f, const WeaponInfo*)
{
    // Thirteen fields, 0 to 12. The name (0) and the two text keys (1 and 11) are the only ones
    // not checked as numbers.
    return f.Reads(13, {2, 3, 4, 5, 6, 7, 8, 9, 10, 12});
}

bool Reads(const DataFields& f, const MineInfo*)
{
    return f.Reads(12, {2, 3, 4, 5, 6, 7, 8, 9, 11});
}

bool Reads(const DataFields& f, const SuperWeaponInfo*)
{
    return f.Reads(5, {2, 4});
}

bool Reads(const DataFields& f, const ValuedItemInfo*)
{
    return f.Reads(6, {2, 3, 5});
}

bool Reads(const DataFields& f, const EngineInfo*)
{
    return f.Reads(10, {2, 3, 4, 5, 6, 7, 9});
}

template <class T>
std::size_t Read(std::string_view text, CPCatalogue<T>& catalogue, RecordFaults* faults)
{
    const std::size_t before = catalogue.items.size();
    ForEachDataLine(text, [&](const std::string& line) {
        const DataFields fields(line, ";");
        // The null pointer of type T serves only to choose the Reads overload. Add gets the
        // check's result and the line for every line, passing or not.
        if (faults) faults->Add(Reads(fields, static_cast<const T*>(nullptr)), line);
        T record;
        Fill(fields, record);
        // The map gets a copy here because record is moved into items on the next line. A repeated
        // name overwrites this entry but adds another pair to items.
        catalogue.byName[fields.Text(0)] = record;
        catalogue.items.emplace_back(fields.Text(0), std::move(record));
    });
    // Only the lines of this text, since the catalogue may already hold earlier ones.
    return catalogue.items.size() - before;
}

}  // namespace

template <class T>
std::size_t ReadCatalogue(std::string_view text, CPCatalogue<T>& catalogue, RecordFaults* faults)
{
    return Read(text, catalogue, faults);
}

// The template body lives only in this file, so only these seven record types can be read.
template std::size_t ReadCatalogue(std::string_view, CPCatalogue<WeaponInfo>&, RecordFaults*);
template std::size_t ReadCatalogue(std::string_view, CPCatalogue<MineInfo>&, RecordFaults*);
template std::size_t ReadCatalogue(std::string_view, CPCatalogue<SuperWeaponInfo>&, RecordFaults*);
template std::size_t ReadCatalogue(std::string_view, CPCatalogue<BumperInfo>&, RecordFaults*);
template std::size_t ReadCatalogue(std::string_view, CPCatalogue<EquipmentInfo>&, RecordFaults*);
template std::size_t ReadCatalogue(std::string_view, CPCatalogue<ArmorInfo>&, RecordFaults*);
template std::size_t ReadCatalogue(std::string_view, CPCatalogue<EngineInfo>&, RecordFaults*);
