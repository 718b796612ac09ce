#pragma once
#include <string>

#include "core/CPPtr.h"
#include "core/CPStringMap.h"
#include "Render/CPEffect.h"

// Caches effects by the file name asked for; an effect that cannot be
// compiled is "error.fx" under that name (and, should even that fail, the
// effect built into the program). Owned by the material manager.
class CPEffectManager {
public:
    CPEffectManager();
    virtual ~CPEffectManager();
    CPEffectManager(const CPEffectManager&) = delete;
    CPEffectManager& operator=(const CPEffectManager&) = delete;

    // Always an effect that can be drawn.
    CPPtr<CPEffect> GetEffect(const std::string& name);
    void RemoveEffect(CPEffect* effect);

    // The device new effects are compiled for: the renderer's while it has
    // one, else none.
    void SetDevice(plat::GraphicsDevice* device) { m_device = device; }
    plat::GraphicsDevice* GetDevice() const { return m_device; }

    static constexpr const char* kErrorEffect = "error.fx";

private:
    plat::GraphicsDevice* m_device = nullptr;
    CPStringMap<CPEffect*> m_effects{100};
};

extern CPEffectManager* g_effectManager;
