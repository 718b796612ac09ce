// The effect language on arbitrary text: parsing, then making the effect
// without a device (GLSL passes then fail, everything else is built).
#include <cstdint>
#include <string>

#include "platform/graphics/Effect.h"
#include "platform/codec/EffectParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    plat::EffectSource source;
    std::string error;
    plat::ParseEffect(text, "fuzz.fx", source, error);
    plat::Effect* effect = nullptr;
    if (plat::CreateEffect(nullptr, data, size, "fuzz.fx", &effect, &error) == plat::Ok) {
        const plat::EffectDesc& desc = effect->GetDesc();
        for (std::uint32_t i = 0; i < desc.parameters; ++i) {
            plat::EffectParameterDesc p;
            effect->GetParameterDesc(static_cast<plat::EffectHandle>(i), &p);
        }
        effect->Release();
    }
    return 0;
}
