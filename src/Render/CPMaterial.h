#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "Render/CPEffect.h"
#include "Render/CPTextureBlock.h"

class CPIVBlock;
class CPRender;

// What triangles are drawn with: a render layer (the type), a shared effect
// and a shared texture block. Made only by the material manager, which hands
// out one material per (type, effect, texture block). During a frame it
// collects the render-queue blocks drawn with it.
class CPMaterial : public CPManagedObject {
public:
    CPMaterial(std::int32_t type, CPEffect* effect, CPTextureBlock* textureBlock);
    ~CPMaterial() override;

    std::uint32_t GetObjectSize() override { return 52; }
    std::string GetTypeName() override { return "CPMaterial - " + m_effect->GetName(); }

    // Collects a batch of the frame and, unless it is already there, enters
    // the material into the layer tree of the renderer the batch is for.
    void AddBlock(CPIVBlock* block, CPRender* render);
    // Empties the list, keeping its storage for the next frame.
    void ClearBlocks() { m_blocks.clear(); }

    std::int32_t GetType() const { return m_type; }
    CPEffect* GetEffect() const { return m_effect.Get(); }
    CPTextureBlock* GetTextureBlock() const { return m_textureBlock.Get(); }
    const std::vector<CPIVBlock*>& GetBlocks() const { return m_blocks; }
    bool IsEntered() const { return m_entered; }
    void SetEntered(bool entered) { m_entered = entered; }

private:
    CPPtr<CPEffect> m_effect;
    CPPtr<CPTextureBlock> m_textureBlock;
    std::vector<CPIVBlock*> m_blocks;
    std::int32_t m_type;
    bool m_entered = false;
};
