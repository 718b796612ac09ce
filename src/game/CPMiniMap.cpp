/*
 * Draws a square minimap in the lower right of the screen. Fill writes a textured quad cut from
 * the level's map picture around the player, and Update places the player arrow, a blinking target
 * arrow and blinking markers over it. Init must run first: it loads the map material, the arrow
 * model and a pool of hidden marker copies. Update recomputes mapCentre, which Fill then reads,
 * and rebuilds the marked list from the level's current target group and stage.
 */
#include "game/CPMiniMap.h"

#include <cmath>
#include <cstdio>

#include "core/CPGlobalTimer.h"
#include "core/CPSettings.h"
#include "game/CPLevel.h"
#include "platform/math/MathConstants.h"
#include "platform/math/Matrix.h"
#include "Render/CPMaterialManager.h"
#include "scene/CPModelLoader.h"

namespace {

using plat::kPi;

void Place(CPGameObject& object, const Vector3& at)
{
    object.SetPosition(at);
    object.UpdateTransform();
}

}  // namespace

CPMiniMap::CPMiniMap() = default;

CPMiniMap::~CPMiniMap() = default;

void CPMiniMap::Init(const std::string& levelName, float mapWidth, float mapHeight)
{
    // At 0.2 the square shows 0.2 of the map width each side of the player, 40% of the picture
    // across; WorldToMap and Fill both scale by it.
    zoom = 0.2f;
    if (g_materialManager)
        material = g_materialManager->GetMaterial(198, "interface3.fx", {levelName + "\\map.tga"});
    mapSize[0] = mapWidth;
    mapSize[1] = mapHeight;
    // The square's top-left corner sits 193 pixels in from the right and bottom screen edges.
    screenPosition[0] = static_cast<float>(screenWidth) - 193.0f;
    screenPosition[1] = static_cast<float>(screenHeight) - 193.0f;

    // Children the models lack are left out: nothing is drawn for them.
    markerModel = LoadModelAnyway("minimap_obj.rdf", 200);
    if (markerModel) {
        playerArrow = markerModel->FindChild("arrow");
        targetArrow = markerModel->FindChild("checkpoint");
    }
    if (playerArrow) playerArrow->SetVisible(true);
    if (targetArrow) targetArrow->SetVisible(false);

    // Every marker copies this checkpoint child; without it the pool stays empty, and Update still
    // collects marked objects but shows none.
    CPPtr<CPGameObject> second = LoadModelAnyway("minimap_obj2.rdf", 200);
    CPPtr<CPGameObject> shape = second ? second->FindChild("checkpoint") : CPPtr<CPGameObject>();
    markerGroup = new CPGameObject("build");
    markerGroup->SetDrawable({}, DrawableGroup);
    markers.clear();
    if (shape) {
        for (int i = 0; i < static_cast<int>(kMarkerCount); ++i) {
            char name[16];
            std::snprintf(name, sizeof(name), "build%d", i);
            CPPtr<CPGameObject> marker = new CPGameObject(name);
            marker->CopyFrom(shape);
            marker->SetVisible(false);
            markers.push_back(marker);
            markerGroup->AddChild(marker);
        }
    }

    markedCount = 0;
    markedObjects.clear();
}

void CPMiniMap::Update(const Vector3& position, float heading)
{
    // At world (0,0) the centre is (width/2, height/2), which Fill divides down to texture
    // coordinate (0.5, 0.5); world y is negated.
    mapCentre[0] = position.x + mapSize[0] / 2;
    mapCentre[1] = mapSize[1] / 2 - position.y;
    mapAngle = -kPi / 2;

    const Vector3 centre = {screenPosition[0] + kHalfSize, screenPosition[1] + kHalfSize, 0};
    if (playerArrow) {
        playerArrow->SetVisible(true);
        playerArrow->SetRotation(plat::QuaternionRotationAxis({0, 0, 1}, heading + 2.75f * kPi));
        Place(*playerArrow, centre);
    }

    if (target && targetArrow) {
        Vector3 at;
        WorldToMap(at, target->GetPosition(), position);
        targetArrow->SetPosition(at);
        // While a target is set, its arrow toggles every 0.25 s, so it blinks twice a second.
        targetBlinkTimer += g_frameTime;
        if (targetBlinkTimer >= 0.25f) {
            targetBlinkTimer = 0;
            targetArrow->SetVisible(!targetArrow->IsVisible());
        }
    }
    if (targetArrow) targetArrow->UpdateTransform();

    // The list is rebuilt each frame; an object in both groups takes two markers.
    markedCount = 0;
    markedObjects.clear();
    if (CPLevel* level = GetLevel()) {
        // An index past the arrays addresses no group.
        if (const CPLevel::ObjectList* group = level->Group(GroupTargetGroups, level->currentTargetGroup))
            for (const CPPtr<CPGameObject>& object : *group) AddMarker(object);
        if (const CPLevel::ObjectList* group = level->Group(GroupStageTargets, level->currentStage))
            for (const CPPtr<CPGameObject>& object : *group) AddMarker(object);
    }

    markerBlinkTimer += g_frameTime;
    if (markerBlinkTimer >= 0.5f) {
        markerBlinkTimer = 0;
        markersLit = !markersLit;
    }

    for (std::size_t i = 0; i < markers.size(); ++i) {
        CPGameObject& marker = *markers[i];
        // Marker i shows markedObjects[i]; markers past markedCount are hidden.
        if (static_cast<std::int32_t>(i) < markedCount) {
            Vector3 at;
            WorldToMap(at, markedObjects[i]->GetPosition(), position);
            marker.SetPosition(at);
            marker.SetVisible(markersLit);
            marker.UpdateTransform();
        } else {
            marker.SetVisible(false);
        }
    }
}

void CPMiniMap::SetTarget(CPPtr<CPGameObject> object)
{
    target = object;
    if (object) {
        if (playerArrow) playerArrow->SetVisible(true);
        if (targetArrow) targetArrow->SetVisible(true);
    } else if (targetArrow) {
        targetArrow->SetVisible(false);
    }
}

Vector3& CPMiniMap::WorldToMap(Vector3& out, const Vector3& world, const Vector3& player) const
{
    // With mapAngle fixed at −π/2 by Update, the offset is turned by 3.25π.
    const plat::Vec3 d = plat::Vec3TransformCoord({world.x - player.x, world.y - player.y, world.z - player.z},
                                                  plat::MatrixRotationZ(2.75f * kPi - mapAngle));
    // Both by the width: the map picture is square.
    float x = d.x / mapSize[0] * kHalfSize / zoom;
    // An offset of zoom × map width reaches kHalfSize, the square's edge: with zoom 0.2 and width
    // 1000, a point 200 units away lands on the border.
    float y = d.y / mapSize[0] * kHalfSize / zoom;
    if (std::fabs(x) > kHalfSize || std::fabs(y) > kHalfSize) {
        // Out-of-range points are scaled along their own direction until the larger coordinate
        // equals kHalfSize: x = 2·kHalfSize and y = kHalfSize give scale 0.5, so (kHalfSize,
        // kHalfSize/2).
        const float scale = std::fabs(y) < std::fabs(x) ? kHalfSize / std::fabs(x) : kHalfSize / std::fabs(y);
        x *= scale;
        y *= scale;
    }
    out = {x + screenPosition[0] + kHalfSize, y + screenPosition[1] + kHalfSize, 0};
    return out;
}

void CPMiniMap::AddMarker(CPPtr<CPGameObject> object)
{
    // Null objects and any beyond kMarkerCount are ignored, so markedObjects never holds more than
    // kMarkerCount.
    if (!object || markedCount >= static_cast<std::int32_t>(kMarkerCount)) return;
    ++markedCount;
    markedObjects.push_back(std::move(object));
}

// Writes four vertices and six indices, so both buffers need at least that room; firstVertex is
// added to each index.
void CPMiniMap::Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex)
{
    // Texture coordinates are the corners' ±zoom offsets, rotated by 1.75π − mapAngle and moved to
    // the player's place on the picture.
    const plat::Matrix m = plat::MatrixRotationZ(1.75f * kPi - mapAngle) *
                           plat::MatrixTranslation(mapCentre[0] / mapSize[0], mapCentre[1] / mapSize[1], 0);
    const float sx = screenPosition[0], sy = screenPosition[1];
    const float corners[4][4] = {{sx + kSize, sy, -zoom, -zoom},
                                 {sx, sy, zoom, -zoom},
                                 {sx, sy + kSize, zoom, zoom},
                                 {sx + kSize, sy + kSize, -zoom, zoom}};
    for (int i = 0; i < 4; ++i) {
        CPVertex& v = vertices[i];
        v = CPVertex{};
        v.position = {corners[i][0], corners[i][1], 0};
        v.normal = {0, 0, -1};
        v.diffuse = 0xFFFFFFFF;
        const plat::Vec3 uv = plat::Vec3TransformCoord({corners[i][2], corners[i][3], 0}, m);
        v.tu = uv.x;
        v.tv = uv.y;
    }
    const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) indices[i] = static_cast<std::uint16_t>(firstVertex + order[i]);
}
