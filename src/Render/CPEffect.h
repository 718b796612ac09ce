#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/CPManagedObject.h"
#include "platform/graphics/Effect.h"
#include "Render/CPDeviceResource.h"

class CPTextureBlock;

// One effect file of Data\Effects, compiled, with its first technique
// selected and the handles of its texture parameters "tex0", "tex1", ...
// up to the first one it lacks. Shared by name through the effect manager,
// which makes it on the device it was given (none before the renderer has one).
class CPEffect : public CPManagedObject, public CPDeviceResource {
public:
    explicit CPEffect(plat::GraphicsDevice* device) : m_device(device) {}
    ~CPEffect() override;

    std::uint32_t GetObjectSize() override { return 60; }
    std::string GetTypeName() override { return "CPEffect - " + m_name; }

    void OnLostDevice() override;
    void OnResetDevice() override;

    // Reads and compiles the file; a missing file compiles "_default.fx"
    // under this name instead.
    bool Load(const std::string& name);
    // Compiles the flat magenta effect built into the program, for when not
    // even "error.fx" compiles: every effect the manager hands out can be drawn.
    bool LoadBuiltIn();

    void SetTextures(CPTextureBlock* block);

    plat::Effect* GetEffect() const { return m_effect; }
    const std::string& GetName() const { return m_name; }
    std::size_t GetTextureHandleCount() const { return m_textureHandles.size(); }

private:
    bool Compile(const std::uint8_t* data, std::size_t size, const std::string& sourceName);

    plat::GraphicsDevice* m_device;
    std::vector<plat::EffectHandle> m_textureHandles;
    plat::Effect* m_effect = nullptr;
    std::string m_name;
};
