#include "gameapi/DisplayFunctions.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/CPGlobalTimer.h"
#include "core/CPSettings.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "gameapi/InterfaceFunctions.h"
#include "gameapi/OffscreenArrow.h"
#include "gameapi/ScriptArgs.h"
#include "Render/CPPerspectiveCamera.h"
#include "script/CPScriptManager.h"
#include "script/ScriptHandles.h"
#include "ui/CPInterface.h"

float g_hudArrowBlinkTime = 0;
float g_hudTargetBlinkTime = 0;
bool g_hudTargetBlinkOn = false;
std::int32_t g_hudMissionTextSent = 0;

namespace GameFunctions {

namespace {

constexpr int kTargetArrows = 10;
constexpr float kArrowBlink = 0.25f;
constexpr float kTargetBlink = 0.5f;

// The name of a weapon's icon window: each slot folds the upgraded models
// of its own family into the family's name.
std::string IconName(std::int32_t slot, const std::string& weapon)
{
    static const char* const kFamilies[3] = {"hmgun", "ssrlauncher", "firethrower"};
    const std::string family = kFamilies[slot];
    if (weapon == family + "2" || weapon == family + "3") return family;
    return weapon;
}

// The window takes the offset of the named place; without that place it
// stays where it is.
void MoveToPlaceOf(CPInterface& face, const std::string& window, const std::string& place)
{
    CPWindow* at = face.FindWindow(place);
    if (at) face.SetWindowPosition(window, at->GetX(), at->GetY());
}

void SetNumberText(CPInterface& face, const std::string& name, const char* format, std::int32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    face.SetText(name, text);
}

void SendMissionText(CPGameData* data)
{
    std::string text;
    if (data) text = data->GetText(data->currentMission == 0 ? "gtnl" : "gtpg");
    if (CPScriptManager* scripts = GetScriptManager()) scripts->SendCommandByName("gamemenu", "mission_text", text);
}

// The display's top lines (life, time, score, money, enemies) take a band
// as deep as the panel's at the bottom, which stands that far from the
// screen's foot: an arrow on the border is kept between the two bands, so
// that it hides neither the clock nor the panel. A display without a panel
// leaves its arrows on the border.
void KeepClearOfTheBands(CPInterface& face, const CPWindow& arrow, Vector3& position)
{
    const CPWindow* panel = face.FindWindow("panel");
    if (!panel) return;
    const float height = static_cast<float>(screenHeight);
    const float band = height - panel->GetY();
    const float half = arrow.GetHeight() / 2;
    const float top = band + half, bottom = height - band - half;
    if (band <= 0 || top > bottom) return;
    position.y = std::clamp(position.y, top, bottom);
}

// The arrow toward a target on the border, or hidden while it is in view;
// it blinks on its own clock.
void UpdateCheckpointArrow(CPInterface& face, const CPPerspectiveCamera* view, const Vector3& point,
                           const Vector3& from)
{
    Vector3 position;
    float angle = 0;
    CPWindow* arrow = face.FindWindow("arrow");
    if (PlaceOffscreenArrow(view, point, from, position, angle)) {
        if (arrow) {
            KeepClearOfTheBands(face, *arrow, position);
            arrow->SetPosition(position.x, position.y);
            arrow->SetAngle(angle);
        }
        g_hudArrowBlinkTime += g_frameTime;
        if (g_hudArrowBlinkTime >= kArrowBlink) {
            g_hudArrowBlinkTime = 0;
            if (arrow) arrow->SetVisible(!arrow->IsVisible());
        }
    } else {
        g_hudArrowBlinkTime = 0;
        if (arrow) arrow->SetVisible(false);
    }
}

// Arrows "arrow1" to "arrow10" toward the targets still standing that are
// out of view, in list order; the rest hidden.
void UpdateTargetArrows(CPInterface& face, CPLevel& level, const CPPerspectiveCamera* view, const Vector3& from,
                        std::int32_t mission)
{
    g_hudTargetBlinkTime += g_frameTime;
    int n = 1;
    char name[24];
    auto place = [&](const CPLevel::ObjectList* group) {
        if (!group) return;
        // Nothing in the walk changes the level's lists, so they are walked
        // as they stand rather than copied.
        for (const CPPtr<CPGameObject>& object : *group) {
            if (n > kTargetArrows) return;
            if (!object) continue;
            Vector3 position;
            float angle = 0;
            if (!PlaceOffscreenArrow(view, object->GetPosition(), from, position, angle)) continue;
            // The phase changes when the first arrow of a refresh is placed.
            if (n == 1 && g_hudTargetBlinkTime >= kTargetBlink) {
                g_hudTargetBlinkTime = 0;
                g_hudTargetBlinkOn = !g_hudTargetBlinkOn;
            }
            std::snprintf(name, sizeof name, "arrow%d", n);
            if (CPWindow* arrow = face.FindWindow(name)) {
                KeepClearOfTheBands(face, *arrow, position);
                arrow->SetPosition(position.x, position.y);
                arrow->SetAngle(angle);
                arrow->SetVisible(g_hudTargetBlinkOn);
            }
            ++n;
        }
    };
    if (mission != 0) {
        place(level.Group(GroupTargetGroups, level.currentTargetGroup));
        place(level.Group(GroupStageTargets, level.currentStage));
    }
    for (; n <= kTargetArrows; ++n) {
        std::snprintf(name, sizeof name, "arrow%d", n);
        face.ShowWindow(name, false);
    }
}

}  // namespace

int SetCursor(lua_State* L)
{
    // The checked name first: a wrong one raises before anything happens.
    const std::string name = ArgCheckedText(L, 2);
    if (CPInterface* face = ArgInterface(L, 1)) face->SetCursor(name);
    return 0;
}

int EngineState(lua_State* L)
{
    CPInterface* face = ArgInterface(L, 1);
    CPGameData* data = GetGameData();
    if (!face || !data || data->currentCar.engine.empty()) return 0;
    face->ShowWindow(data->currentCar.engine, lua_toboolean(L, 2) != 0);
    return 0;
}

int GetCursor(lua_State* L)
{
    CPInterface* face = ArgInterface(L, 1);
    PushText(L, face ? face->GetCursorName() : std::string());
    return 1;
}

int UpdateScore(lua_State* L)
{
    if (CPInterface* face = ArgInterface(L, 1)) SetNumberText(*face, "score", "%06d", ArgInt(L, 2));
    return 0;
}

int UpdateScore2(lua_State* L)
{
    if (CPInterface* face = ArgInterface(L, 1)) SetNumberText(*face, "score2", "%03d", ArgInt(L, 2));
    return 0;
}

int UpdateTime(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (!level) return 0;
    CPInterface* face = ArgInterface(L, 1);
    if (!face) return 0;
    // Time run out shows as nothing left, not as negative seconds.
    const float time = std::max(level->timeLeft, 0.0f);
    const std::int32_t minutes = TruncToInt(time * (1.0f / 60.0f));
    const std::int32_t seconds = TruncToInt(time - minutes * 60.0);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
    face->SetText("time", text);
    face->RebuildBuffers();
    return 0;
}

int GetWindowPosition(lua_State* L)
{
    float x = 0, y = 0;
    if (CPInterface* face = ArgInterface(L, 1)) face->GetWindowPosition(ArgText(L, 2), x, y);
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

int GetTextPosition(lua_State* L)
{
    float x = 0, y = 0;
    if (CPInterface* face = ArgInterface(L, 1)) {
        if (const SPTextElement* text = face->FindText(ArgText(L, 2))) {
            x = text->x;
            y = text->y;
        }
    }
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

int InitGameInterface(lua_State* L)
{
    ArgInterface(L, 1);
    // A level has started: its first checkpoint's words go out again, even
    // when the last level was left while a checkpoint was still ahead.
    g_hudMissionTextSent = 0;
    g_hudArrowBlinkTime = 0;
    return 0;
}

int UpdateGameInterface(lua_State* L)
{
    // 1. The overhead view shows no display.
    CPLevel* level = GetLevel();
    if (level) level->displayCover.clear();
    if (g_cameraZoom > 0) return 0;

    // 2. The checkpoint to drive to.
    CPPlayer* player = level ? level->GetPlayer().Get() : nullptr;
    const bool hasCheckpoint = level && level->currentCheckpoint && level->nextCheckpoint != level->checkpoints.end() &&
                               level->nextCheckpoint->object;
    const Vector3 checkpoint = hasCheckpoint ? level->nextCheckpoint->object->GetPosition() : Vector3::Zero;

    // 3.
    CPInterface* face = ArgInterface(L, 1);
    if (!face) return 0;
    CPGameData* data = GetGameData();
    // The mission being played: the first one, played again after others
    // were won, keeps its own rules.
    const std::int32_t mission = data ? data->currentMission : 0;
    const Vector3 from = player ? player->GetPosition() : Vector3::Zero;
    const CPPerspectiveCamera* view =
        level && level->camera ? level->camera->GetPerspectiveCamera().Get() : nullptr;

    // What the display hides of the field: an enemy there holds its fire.
    if (level) {
        const CPWindow* panel = face->FindWindow("panel");
        if (panel && panel->IsVisible())
            level->displayCover.push_back({panel->GetX(), panel->GetY(), panel->GetWidth(), panel->GetHeight()});
        if (level->minimap)
            level->displayCover.push_back({level->minimap->screenPosition[0], level->minimap->screenPosition[1],
                                           CPMiniMap::kSize, CPMiniMap::kSize});
    }

    // 4.
    for (const char* name : {"hmgun", "ssrlauncher", "firethrower", "contact", "no_mina", "slot2", "super1"})
        face->ShowWindow(name, false);

    // 5. The checkpoint arrow and the mission text, once per stretch with a
    // checkpoint to drive to.
    if (hasCheckpoint) {
        if (g_hudMissionTextSent < 1) {
            SendMissionText(data);
            ++g_hudMissionTextSent;
        }
        UpdateCheckpointArrow(*face, view, checkpoint, from);
    } else {
        face->ShowWindow("arrow", false);
        g_hudArrowBlinkTime = 0;
        g_hudMissionTextSent = 0;
    }

    // 6.
    if (level) UpdateTargetArrows(*face, *level, view, from, mission);

    // 7. The super weapon and its grade.
    if (data) {
        const CarConfig& car = data->currentCar;
        face->ShowWindow("super1", true);
        SetNumberText(*face, "bombs", "%02d", car.superWeaponCount);
        face->ShowWindow("green3", car.superWeapon == "super2" || car.superWeapon == "super3");
        face->ShowWindow("green4", car.superWeapon == "super3");
    }

    // 8. Life in percent; a car with no health to lose has none left.
    std::int32_t slot = 0;
    if (player) {
        const std::int32_t life =
            player->maxHealth > 0 ? TruncToInt(player->health / player->maxHealth * 100.0) : 0;
        SetNumberText(*face, "life", "%03d", life);
        slot = player->weaponSlot;
    }

    // 9. The selected weapon's icon and upgrade points.
    if (data && slot >= 0 && slot <= 2) {
        const std::size_t s = static_cast<std::size_t>(slot);
        const std::string& weapon = data->currentCar.weapons[s];
        if (!weapon.empty()) {
            const std::string icon = IconName(slot, weapon);
            MoveToPlaceOf(*face, icon, "slot2");
            face->ShowWindow(icon, true);
            const std::int32_t upgrade = data->currentCar.upgradeLevels[s];
            char name[24];
            for (int i = 1; i <= 4; ++i) {
                std::snprintf(name, sizeof name, "point%d", i);
                face->ShowWindow(name, i <= upgrade);
            }
        }
    }

    // 10. Mines; without a car in play there are none.
    if (player && player->minesFitted) {
        face->ShowWindow("mines", true);
        SetNumberText(*face, "mines", "%02d", TruncToInt(player->mineRecord.capacity * player->mineFill));
        MoveToPlaceOf(*face, player->mineName, "no_mina");
        face->ShowWindow(player->mineName, true);
    } else {
        face->ShowWindow("no_mina", true);
        face->SetText("mines", "00");
    }

    // 11. The cursor follows the weapon's kind once the scripts chose one;
    // without a car in play it stays.
    if (player && !face->GetCursorName().empty()) {
        switch (player->fireMode) {
        case 2: case 3: case 4: face->SetCursor("fire"); break;
        case 5: case 6: case 7: face->SetCursor("rocket"); break;
        case 9: case 10: case 11: face->SetCursor("plazma"); break;
        default: break;
        }
    }

    // 12.
    face->RebuildBuffers();
    return 0;
}

}  // namespace GameFunctions
