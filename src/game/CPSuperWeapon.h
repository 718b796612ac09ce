#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"
#include "scene/CPRenderObject.h"

// The smart bomb: for about two seconds it rings the player with volleys of
// the player's own shots while a white flash rises over the screen, holds
// and falls. Mode 0 ("super") fires two rings of 18 tracers, mode 1
// ("super2") twelve rings of 24, mode 2 ("super3") rockets three at a time.
class CPSuperWeapon : public CPWeaponObject {
public:
    // The screen quad's material: drawn above the interface's pixel layer.
    static constexpr std::int32_t OverlayLayer = 197;

    // One row of the volley table.
    struct Volleys {
        float interval;
        std::int32_t count;
        std::int32_t shots;
        float turnDegrees;
        const char* record;
    };
    static const Volleys kVolleys[3];

    CPSuperWeapon(std::string name, std::int32_t mode);

    CPPtr<CPWeaponObject> Clone() override;
    void ListCreatedRecords(std::vector<std::string>& records) const override;
    // False in the update in which the flash ends.
    bool Update() override;
    // 0 a named sound of the audio manager; last the launch sound.
    bool Init(const std::vector<std::string>& parameters) override;
    // The position and direction are not read: the shots start at the
    // player, the launch sound plays there, and the overlay stays square
    // to the screen.
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;

    float elapsed = 0;
    // 0 rising, 1 holding, 2 falling, 3 over.
    std::int32_t flashState = 0;
    // 0 to 255: the overlay's alpha.
    float flashLevel = 0;
    std::int32_t volleys = 0;
    std::int32_t mode = 0;
    std::string sound;
    // Kept from flight to flight: a relaunch goes on round the ring.
    Vector3 volleyDirection{1, 0, 0};
    float volleyTimer = 0;
    CPPtr<CPRenderObject> overlay;

private:
    void SetOverlayColour(std::uint32_t colour);
};
