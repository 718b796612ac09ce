#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "Render/CPMaterial.h"

// One bitmap font: a texture of 16 glyph cells per row, each character's
// texture rectangle and quad width, indexed by the character's byte.
class SPFont : public CPManagedObject {
public:
    struct Glyph {
        float uL = 0, vT = 0, uR = 0, vB = 0;
    };

    ~SPFont() override { material = nullptr; }

    std::uint32_t GetObjectSize() override { return 5156; }
    std::string GetTypeName() override { return "SPFont"; }

    CPPtr<CPMaterial> material;
    // All zero for characters the font does not define.
    std::array<Glyph, 256> glyphs{};
    std::array<float, 256> advances{};
    float lineHeight = 0;
    // Overlap between neighbouring glyphs, in pixels.
    float spacing = 2.0f;
    float extra = 0;
};
