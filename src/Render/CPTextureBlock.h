#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "Render/CPTexture.h"

// The ordered textures of one material, shared by every material that lists
// the same textures in the same order. Texture i binds to the effect's
// parameter "tex<i>".
class CPTextureBlock : public CPManagedObject {
public:
    explicit CPTextureBlock(const std::vector<CPPtr<CPTexture>>& textures);
    ~CPTextureBlock() override;

    std::uint32_t GetObjectSize() override { return 28; }
    std::string GetTypeName() override { return "CPTextureBlock"; }

    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_textures.size()); }
    CPTexture* GetTexture(std::int32_t index) const { return m_textures[static_cast<std::size_t>(index)].Get(); }

private:
    std::vector<CPPtr<CPTexture>> m_textures;
};
