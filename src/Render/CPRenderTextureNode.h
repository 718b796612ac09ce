#pragma once
#include "core/CPPtr.h"
#include "Render/CPMaterial.h"
#include "Render/CPRenderNode.h"
#include "Render/CPTextureBlock.h"

// The material drawn with one texture block under one effect of a layer.
class CPRenderTextureNode : public CPRenderNode {
public:
    CPPtr<CPTextureBlock> textureBlock;
    CPPtr<CPMaterial> material;
};
