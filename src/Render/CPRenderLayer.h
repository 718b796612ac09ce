#pragma once
#include <cstdint>
#include <vector>

#include "core/CPPtr.h"
#include "platform/math/MathTypes.h"
#include "Render/CPBaseCamera.h"
#include "Render/CPRenderEffectNode.h"
#include "Render/CPRenderNode.h"

// One render layer: the materials of one type, drawn with the layer's
// camera and world matrix when it has them, grouped by effect.
class CPRenderLayer : public CPRenderNode {
public:
    std::int32_t number = 0;
    CPPtr<CPBaseCamera> camera;
    bool hasWorld = false;
    plat::Matrix world;
    // In the order they entered, so that every frame draws alike.
    std::vector<CPRenderEffectNode> effectNodes;

    CPRenderEffectNode* FindEffectNode(const CPEffect* effect)
    {
        for (CPRenderEffectNode& node : effectNodes)
            if (node.effect.Get() == effect) return &node;
        return nullptr;
    }
};
