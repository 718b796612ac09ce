#pragma once
#include <cstdint>

#include "platform/graphics/GraphicsTypes.h"

namespace plat {

class Window;
class GraphicsDevice;

// The entry to the graphics layer: what the machine offers, and the device.
class GraphicsSystem {
public:
    // Null when there is no video system.
    static GraphicsSystem* Create();
    void Release() { delete this; }

    // Whether a full-screen back buffer of the format can be had.
    bool CheckDeviceType(Format adapterFormat, Format backBufferFormat, bool windowed) const;
    // Quality levels of the multisample type for the format.
    Result CheckDeviceMultiSampleType(Format format, bool windowed, MultisampleType type,
                                      std::uint32_t* qualityLevels) const;
    // The capabilities of the device made last.
    Result GetDeviceCaps(Caps* caps) const;
    // An OpenGL 3.3 core context on the window, with the back buffer the
    // parameters describe.
    Result CreateDevice(Window* window, std::uint32_t behaviourFlags, const PresentParams& params,
                        GraphicsDevice** device);

private:
    GraphicsSystem() = default;
    Caps m_caps;
    bool m_hasCaps = false;
};

}  // namespace plat
