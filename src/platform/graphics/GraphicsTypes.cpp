/*
 * Turns result codes into log text and computes vertex sizes from flexible-vertex-format bits.
 * Both name functions map each known code to its own string and send everything else, ErrFail
 * included, to the generic failure text.
 */
#include "platform/graphics/GraphicsTypes.h"

namespace plat {

const char* ResultName(Result r)
{
    switch (r) {
    case Ok: return "OK";
    case ErrInvalidCall: return "ERR_INVALIDCALL";
    case ErrDeviceLost: return "ERR_DEVICELOST";
    case ErrDeviceNotReset: return "ERR_DEVICENOTRESET";
    case ErrOutOfVideoMemory: return "ERR_OUTOFVIDEOMEMORY";
    case ErrNotAvailable: return "ERR_NOTAVAILABLE";
    default: return "E_FAIL";
    }
}

const char* ResultDescription(Result r)
{
    switch (r) {
    case Ok: return "No error occurred.";
    case ErrInvalidCall: return "Invalid call: a parameter or the device's state does not allow it.";
    case ErrDeviceLost: return "The device is lost and cannot be used until it is reset.";
    case ErrDeviceNotReset: return "The device is back but has not been reset yet.";
    case ErrOutOfVideoMemory: return "Not enough graphics memory.";
    case ErrNotAvailable: return "The requested format or device is not available.";
    default: return "An undetermined error occurred.";
    }
}

// The stride is a position of 12 (xyz) or 16 (xyz plus rhw) bytes, then 12 for a normal, 4 each
// for the diffuse and specular colours, and 8 per texture-coordinate pair. For example, FvfXyz |
// FvfNormal | FvfDiffuse | FvfTex1 gives 12 + 12 + 4 + 8 = 36.
std::uint32_t FvfStride(std::uint32_t fvf)
{
    std::uint32_t bytes;
    // Only exactly one position kind is accepted. FvfXyz | FvfXyzRhw is 0x006, which matches
    // neither case and yields 0.
    switch (fvf & FvfPositionMask) {
    case FvfXyz: bytes = 12; break;
    case FvfXyzRhw: bytes = 16; break;
    default: return 0;
    }
    if (fvf & FvfNormal) bytes += 12;
    if (fvf & FvfDiffuse) bytes += 4;
    if (fvf & FvfSpecular) bytes += 4;
    // The texture count sits in bits 8 to 11: FvfTex1 is count 1 and FvfTex2 is count 2. Combining
    // them gives 0x300, which is count 3 and is rejected.
    const std::uint32_t texCount = (fvf & FvfTexCountMask) >> 8;
    if (texCount > 2) return 0;
    return bytes + texCount * 8;
}

}  // namespace plat
