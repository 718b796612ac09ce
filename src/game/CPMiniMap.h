#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "AI/Vector3.h"
#include "core/CPPtr.h"
#include "game/CPGameObject.h"
#include "scene/CPDrawable.h"

// The radar in the lower right corner during play: a zoomed, turned piece
// of the level's map picture centred on the player, an arrow for the
// player, a blinking arrow toward the current target and up to ten
// blinking markers on the objects still to destroy. Everything is placed
// in screen pixels.
class CPMiniMap : public CPDrawable {
public:
    static constexpr float kSize = 147.0f;
    static constexpr float kHalfSize = 73.5f;
    static constexpr std::size_t kMarkerCount = 10;

    CPMiniMap();
    ~CPMiniMap() override;

    std::uint32_t GetObjectSize() override { return sizeof(CPMiniMap); }
    std::string GetTypeName() override { return "CPMiniMap"; }
    std::int32_t IsStatic() override { return 0; }
    void SetStatic(std::int32_t) override {}
    std::int32_t GetVertexCount() override { return 4; }
    std::int32_t GetIndexCount() override { return 6; }
    void Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex) override;
    CPPtr<CPMaterial> GetMaterial() override { return material; }

    void Init(const std::string& levelName, float mapWidth, float mapHeight);
    void Update(const Vector3& playerPosition, float heading);
    void SetTarget(CPPtr<CPGameObject> object);
    Vector3& WorldToMap(Vector3& out, const Vector3& world, const Vector3& player) const;
    void AddMarker(CPPtr<CPGameObject> object);

    CPPtr<CPGameObject> GetPointerModel() const { return markerModel; }
    CPPtr<CPGameObject> GetBuildingModel() const { return markerGroup; }

    float mapCentre[2] = {0, 0};
    float mapSize[2] = {0, 0};
    float zoom = 0.2f;
    float mapAngle = -1.5707964f;
    float screenPosition[2] = {0, 0};
    CPPtr<CPGameObject> target;
    CPPtr<CPGameObject> markerModel;
    CPPtr<CPGameObject> playerArrow;
    CPPtr<CPGameObject> targetArrow;
    std::vector<CPPtr<CPGameObject>> markers;
    std::vector<CPPtr<CPGameObject>> markedObjects;
    std::int32_t markedCount = 0;
    CPPtr<CPGameObject> markerGroup;
    CPPtr<CPMaterial> material;
    float targetBlinkTimer = 0;
    float markerBlinkTimer = 0;
    bool markersLit = true;
};
