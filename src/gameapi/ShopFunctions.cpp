/*
 * Gives scripts the shop's catalogues and the two car configurations held by the game data. Each
 * info function looks up a record by the first argument's name and pushes its fields as separate
 * return values, with text keys turned into texts through GetText. Each names function builds a
 * table of the names on sale, minus those the shop car already carries, and returns the count and
 * then the table. GetCarInfo, GetRealCarInfo and SetCarInfo use one fixed order of eleven values,
 * and with no game data a function returns nothing.
 */
#include "gameapi/ShopFunctions.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "game/CPGameData.h"
#include "gameapi/ScriptArgs.h"

namespace GameFunctions {

namespace {

void PushNumber(lua_State* L, double value)
{
    lua_pushnumber(L, value);
}

// With three weapons and two equipment entries this pushes the 11 values that GetCarInfo and
// GetRealCarInfo report, in the same order SetCarInfo reads its arguments.
void PushCar(lua_State* L, const CarConfig& car)
{
    for (const std::string& weapon : car.weapons) PushText(L, weapon);
    for (const std::string& item : car.equipment) PushText(L, item);
    PushText(L, car.bumper);
    PushText(L, car.engine);
    PushText(L, car.armour);
    PushText(L, car.superWeapon);
    PushNumber(L, car.superWeaponCount);
    PushText(L, car.mine);
}

// The record of the first argument's name, or null (no values then).
template <class T>
const T* Record(lua_State* L, const CPCatalogue<T>& catalogue)
{
    return catalogue.Find(ArgText(L, 1));
}

// Shared by the bumper, equipment and armour records: display text, price, value, description text
// and unlock mission, which makes 5 values; a null record pushes nothing.
int PushValued(lua_State* L, CPGameData* data, const ValuedItemInfo* r)
{
    if (!r) return 0;
    PushText(L, data->GetText(r->displayKey));
    PushNumber(L, r->price);
    PushNumber(L, r->value);
    PushText(L, data->GetText(r->descriptionKey));
    PushNumber(L, r->unlockMission);
    return 5;
}

// The names of a catalogue on sale by now, leaving out those excluded.
template <class T, class Excluded>
int PushNames(lua_State* L, const CPGameData& data, const CPCatalogue<T>& catalogue, Excluded&& excluded)
{
    // In the difficult game everything unlocking by mission 15 is on sale; otherwise the unlock
    // mission must not pass the current one. At mission 4, records with unlockMission 0 to 4 are
    // listed.
    const std::int32_t limit = data.difficult ? 15 : data.currentMission;
    lua_newtable(L);
    int count = 0;
    for (const auto& [name, record] : catalogue.items) {
        // An excluded or locked name does not advance count, so the table's indices run from 1 to
        // count with no holes.
        if (record.unlockMission > limit || excluded(name)) continue;
        ++count;
        PushText(L, name);
        lua_rawseti(L, -2, count);
    }
    lua_pushnumber(L, count);
    // Moves the count below the table, so the script receives the count first and the table
    // second.
    lua_insert(L, -2);
    return 2;
}

}  // namespace

int SetKills(lua_State* L)
{
    if (CPGameData* data = GetGameData()) data->score = ArgInt(L, 1);
    return 0;
}

int InitPlayer(lua_State*)
{
    if (CPGameData* data = GetGameData()) data->LoadPlayer();
    return 0;
}

int GetWeaponInfo(lua_State* L)
{
    CPGameData* data = GetGameData();
    // A name the catalogue lacks gives null and no values at all, not a row of empty fields.
    const WeaponInfo* r = data ? Record(L, data->weapons) : nullptr;
    if (!r) return 0;
    PushText(L, data->GetText(r->displayKey));
    PushNumber(L, r->price);
    PushNumber(L, r->ammoPerShot);
    PushNumber(L, r->float2);
    PushNumber(L, r->integer3);
    PushNumber(L, r->damage);
    PushNumber(L, r->reloadRate);
    PushNumber(L, r->capacity);
    PushNumber(L, r->fireRate);
    PushNumber(L, r->float8);
    PushText(L, data->GetText(r->descriptionKey));
    PushNumber(L, r->unlockMission);
    return 12;
}

int GetMineInfo(lua_State* L)
{
    CPGameData* data = GetGameData();
    const MineInfo* r = data ? Record(L, data->mines) : nullptr;
    if (!r) return 0;
    PushText(L, data->GetText(r->displayKey));
    PushNumber(L, r->price);
    PushNumber(L, r->ammoPerMine);
    PushNumber(L, r->float2);
    PushNumber(L, r->float3);
    PushNumber(L, r->capacity);
    PushNumber(L, r->dropRate);
    PushNumber(L, r->triggerRadius);
    PushNumber(L, r->float7);
    PushText(L, data->GetText(r->descriptionKey));
    PushNumber(L, r->unlockMission);
    return 11;
}

int GetSuperWeaponInfo(lua_State* L)
{
    CPGameData* data = GetGameData();
    const SuperWeaponInfo* r = data ? Record(L, data->superWeapons) : nullptr;
    if (!r) return 0;
    PushText(L, data->GetText(r->displayKey));
    PushNumber(L, r->price);
    PushText(L, data->GetText(r->descriptionKey));
    PushNumber(L, r->unlockMission);
    return 4;
}

int GetBumperInfo(lua_State* L)
{
    CPGameData* data = GetGameData();
    return data ? PushValued(L, data, Record(L, data->bumpers)) : 0;
}

int GetEquipmentInfo(lua_State* L)
{
    CPGameData* data = GetGameData();
    return data ? PushValued(L, data, Record(L, data->equipment)) : 0;
}

int GetArmorInfo(lua_State* L)
{
    CPGameData* data = GetGameData();
    return data ? PushValued(L, data, Record(L, data->armour)) : 0;
}

int GetEngineInfo(lua_State* L)
{
    CPGameData* data = GetGameData();
    const EngineInfo* r = data ? Record(L, data->engines) : nullptr;
    if (!r) return 0;
    PushText(L, data->GetText(r->displayKey));
    PushNumber(L, r->price);
    for (float value : r->carParams) PushNumber(L, value);
    PushNumber(L, r->heatingRate);
    PushNumber(L, r->coolingRate);
    PushText(L, data->GetText(r->descriptionKey));
    PushNumber(L, r->unlockMission);
    // Nine values: two leading ones, three carParams entries and four trailing ones.
    return 9;
}

int GetWeaponNames(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    const CarConfig& car = data->shopCar;
    return PushNames(L, *data, data->weapons, [&](const std::string& name) {
        // A name fitted in any of the three weapon slots is left out.
        return name == car.weapons[0] || name == car.weapons[1] || name == car.weapons[2];
    });
}

int GetMineNames(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    return PushNames(L, *data, data->mines, [&](const std::string& name) { return name == data->shopCar.mine; });
}

int GetSuperWeaponNames(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    // A full load of charges leaves nothing to buy.
    const bool full = data->shopCar.superWeaponCount >= 99;
    // The test ignores the name, so at 99 charges or more the table is empty and the count is 0.
    return PushNames(L, *data, data->superWeapons, [&](const std::string&) { return full; });
}

int GetBumperNames(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    return PushNames(L, *data, data->bumpers, [&](const std::string& name) { return name == data->shopCar.bumper; });
}

int GetEquipmentNames(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    const CarConfig& car = data->shopCar;
    return PushNames(L, *data, data->equipment,
                     [&](const std::string& name) { return name == car.equipment[0] || name == car.equipment[1]; });
}

int GetArmorNames(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    return PushNames(L, *data, data->armour, [&](const std::string& name) { return name == data->shopCar.armour; });
}

int GetEngineNames(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    return PushNames(L, *data, data->engines, [&](const std::string& name) { return name == data->shopCar.engine; });
}

int GetCarInfo(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    PushCar(L, data->shopCar);
    return 11;
}

int SetCarInfo(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    CarConfig car;
    // Arguments 1 to 3 fill the weapon slots; a missing argument reads as an empty name through
    // ArgText.
    for (int i = 0; i < 3; ++i) car.weapons[static_cast<std::size_t>(i)] = ArgText(L, 1 + i);
    car.equipment[0] = ArgText(L, 4);
    car.equipment[1] = ArgText(L, 5);
    car.bumper = ArgText(L, 6);
    car.engine = ArgText(L, 7);
    car.armour = ArgText(L, 8);
    car.superWeapon = ArgText(L, 9);
    // The count is truncated toward zero by ArgInt.
    car.superWeaponCount = ArgInt(L, 10);
    car.mine = ArgText(L, 11);
    data->SetCarConfig(car);
    return 0;
}

int SetMoney(lua_State* L)
{
    // The money is passed as a float. GetMoney truncates it, so 12.9 reads back as 12.
    if (CPGameData* data = GetGameData()) data->SetMoney(static_cast<float>(lua_tonumber(L, 1)));
    return 0;
}

int GetMoney(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    lua_pushnumber(L, TruncToInt(data->money));
    return 1;
}

int IsValidGameDataName(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    const std::string name = ArgText(L, 1);
    // True when any one of the seven catalogues lists the name; the checks stop at the first
    // match.
    const bool valid = data->weapons.Lists(name) || data->mines.Lists(name) || data->superWeapons.Lists(name) ||
                       data->bumpers.Lists(name) || data->equipment.Lists(name) || data->armour.Lists(name) ||
                       data->engines.Lists(name);
    lua_pushboolean(L, valid);
    return 1;
}

int CommitCarSettings(lua_State*)
{
    if (CPGameData* data = GetGameData()) data->CommitCarConfig();
    return 0;
}

int GetCurrentMission(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    lua_pushnumber(L, data->currentMission);
    return 1;
}

int SetCurrentMission(lua_State* L)
{
    if (CPGameData* data = GetGameData()) data->currentMission = ArgInt(L, 1);
    return 0;
}

int AutoSetting(lua_State*)
{
    CPGameData* data = GetGameData();
    // With mission 0 or below, or no presets, the shop car and the money stay as they are.
    if (!data || data->currentMission <= 0 || data->shopPresets.empty()) return 0;
    // The player sells back what is fitted.
    const float budget = data->money + data->GetCarPrice(data->shopCar);
    // The walk starts at the mission's last preset, or at the last there is
    // when the list is shorter.
    const std::int64_t last = static_cast<std::int64_t>(data->shopPresets.size()) - 1;
    // At mission 2 with 10 presets the walk starts at index 5 (3·2−1); with only 4 presets it
    // starts at index 3. The 64-bit product cannot overflow for any mission number.
    const std::int64_t start = std::min<std::int64_t>(std::int64_t{3} * data->currentMission - 1, last);
    for (std::int64_t i = start; i >= 0; --i) {
        const CarConfig& preset = data->shopPresets[static_cast<std::size_t>(i)];
        const float price = data->GetCarPrice(preset);
        // The first preset from the top that the budget pays for is fitted, and the money becomes
        // the budget minus its price. When none fits, the loop ends and the money is not touched.
        if (price <= budget) {
            data->shopCar = preset;
            data->SetMoney(budget - price);
            break;
        }
    }
    return 0;
}

int GetRealCarInfo(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data) return 0;
    // The car being driven (currentCar), not the shop car.
    PushCar(L, data->currentCar);
    return 11;
}

}  // namespace GameFunctions
