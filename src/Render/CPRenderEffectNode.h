#pragma once
#include <vector>

#include "core/CPPtr.h"
#include "Render/CPEffect.h"
#include "Render/CPRenderNode.h"
#include "Render/CPRenderTextureNode.h"

// One effect of a layer, begun once per frame, with its texture blocks.
class CPRenderEffectNode : public CPRenderNode {
public:
    CPPtr<CPEffect> effect;
    // In the order they entered, so that every frame draws alike.
    std::vector<CPRenderTextureNode> textureNodes;

    CPRenderTextureNode* FindTextureNode(const CPTextureBlock* block)
    {
        for (CPRenderTextureNode& node : textureNodes)
            if (node.textureBlock.Get() == block) return &node;
        return nullptr;
    }
};
