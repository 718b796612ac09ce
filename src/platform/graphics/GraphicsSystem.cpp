/*
 * Starts SDL video and answers the fixed format and multisample questions without asking the
 * driver. It creates devices and keeps a copy of the newest device's caps. GetDeviceCaps fails
 * until CreateDevice has succeeded at least once.
 */
#include "platform/graphics/GraphicsSystem.h"

#include <SDL.h>

#include "platform/system/PlatformLog.h"
#include "platform/graphics/GraphicsDevice.h"

namespace plat {

GraphicsSystem* GraphicsSystem::Create()
{
    // A video subsystem that is already running is reused. Otherwise video and events start
    // together, and on failure SDL's message is logged and null is returned.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        LOG_PLATFORM_ERROR("SDL_InitSubSystem(SDL_INIT_VIDEO)", SDL_GetError());
        return nullptr;
    }
    return new GraphicsSystem();
}

bool GraphicsSystem::CheckDeviceType(Format adapterFormat, Format backBufferFormat, bool /*windowed*/) const
{
    // A back buffer of FmtUnknown means the same format as the adapter. So (X8R8G8B8, Unknown)
    // passes on to the adapter check, while (X8R8G8B8, R5G6B5) fails here. The windowed flag is
    // not consulted.
    if (adapterFormat != backBufferFormat && backBufferFormat != FmtUnknown) return false;
    return adapterFormat == FmtA8R8G8B8 || adapterFormat == FmtX8R8G8B8 || adapterFormat == FmtR5G6B5;
}

Result GraphicsSystem::CheckDeviceMultiSampleType(Format format, bool windowed, MultisampleType type,
                                                  std::uint32_t* qualityLevels) const
{
    if (qualityLevels) *qualityLevels = 0;
    // An unusable format fails, but FmtUnknown is let through. The count was zeroed first, so a
    // failing call still leaves a defined value.
    if (!CheckDeviceType(format, format, windowed) && format != FmtUnknown) return ErrNotAvailable;
    if (type == MultisampleNone) {
        if (qualityLevels) *qualityLevels = 1;
        return Ok;
    }
    // Only the non-maskable type is offered besides none; any other type fails.
    if (type != MultisampleNonMaskable) return ErrNotAvailable;
    // Levels 0, 1, 2: 2, 4 and 8 samples, as far as the driver goes.
    if (qualityLevels) *qualityLevels = 3;
    return Ok;
}

Result GraphicsSystem::GetDeviceCaps(Caps* caps) const
{
    if (!caps || !m_hasCaps) return ErrNotAvailable;
    *caps = m_caps;
    return Ok;
}

Result GraphicsSystem::CreateDevice(Window* window, std::uint32_t /*behaviourFlags*/, const PresentParams& params,
                                    GraphicsDevice** device)
{
    const Result r = GraphicsDevice::Create(window, params, device);
    if (Succeeded(r)) {
        // The caps are copied from the new device so that GetDeviceCaps can answer later.
        m_caps = (*device)->GetCaps();
        m_hasCaps = true;
    }
    return r;
}

}  // namespace plat
