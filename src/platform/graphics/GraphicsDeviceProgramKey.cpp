/*
 * Condenses the device's render, stage and light states into a ProgramKey, the value that decides
 * which generated program is used. Each field is normalised as it is read. Out-of-range values
 * snap to a fixed choice, and states that cannot affect the output are left at their defaults.
 * This way, states that render alike share one key and one compiled program.
 */
#include "platform/graphics/GraphicsDevice.h"

#include <epoxy/gl.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/system/PlatformLog.h"
#include "platform/graphics/Buffer.h"
#include "platform/graphics/GraphicsResource.h"
#include "platform/math/Matrix.h"
#include "platform/graphics/ShaderProgram.h"
#include "platform/graphics/Texture.h"
#include "platform/system/Window.h"
#include "platform/graphics/GraphicsDeviceGL.h"

// The program key: everything of the fixed-function state that changes the
// generated program, read from the device's states.
namespace plat {

ProgramKey GraphicsDevice::BuildProgramKey() const
{
    ProgramKey key;
    const std::uint32_t* rs = m_renderStates;
    auto R = [rs](RenderState s) { return rs[static_cast<int>(s)]; };
    key.fvf = m_fvf;
    // The user program's id is part of the key, so the same fixed state with different user
    // programs yields different programs.
    key.userProgram = m_userProgram ? m_userProgram->GetId() : 0;
    const bool rhw = (m_fvf & FvfPositionMask) == FvfXyzRhw;
    // Pre-transformed (XYZRHW) vertices are never lit, whatever the Lighting state says.
    key.lighting = (!rhw && R(RenderState::Lighting)) ? 1 : 0;
    key.specularEnable = R(RenderState::SpecularEnable) ? 1 : 0;
    if (key.lighting) {
        key.localViewer = R(RenderState::LocalViewer) ? 1 : 0;
        key.normalizeNormals = R(RenderState::NormalizeNormals) ? 1 : 0;
        // Without ColorVertex the four material sources keep the key's defaults; with it, values
        // above McsColor2 fall back to McsMaterial.
        if (R(RenderState::ColorVertex)) {
            auto source = [](std::uint32_t v) { return static_cast<std::uint8_t>(v <= McsColor2 ? v : McsMaterial); };
            key.diffuseSource = source(R(RenderState::DiffuseMaterialSource));
            key.specularSource = source(R(RenderState::SpecularMaterialSource));
            key.ambientSource = source(R(RenderState::AmbientMaterialSource));
            key.emissiveSource = source(R(RenderState::EmissiveMaterialSource));
        }
        // As UploadLights packs them.
        for (std::size_t i = 0; i < m_lights.size() && key.lightCount < kMaxActiveLights; ++i) {
            if (!m_lightEnabled[i]) continue;
            const std::uint32_t type = m_lights[i].type;
            // Spot and directional lights keep their type; any other value is keyed as a point
            // light.
            key.lightTypes[key.lightCount++] =
                static_cast<std::uint8_t>(type == LightSpot || type == LightDirectional ? type : LightPoint);
        }
    }
    if (R(RenderState::AlphaTestEnable)) {
        const std::uint32_t f = R(RenderState::AlphaFunc);
        // An unknown comparison function is keyed as CmpAlways.
        key.alphaFunc = static_cast<std::uint8_t>(f >= CmpNever && f <= CmpAlways ? f : CmpAlways);
    }
    const std::uint32_t texCount = (m_fvf & FvfTexCountMask) >> 8;
    auto validOp = [](std::uint32_t op) { return op >= TopSelectArg1 && op <= TopLast; };
    // Argument selectors beyond TaSpecular become TaCurrent; the complement and alpha-replicate
    // modifier bits are kept, and all other bits are dropped.
    auto arg = [](std::uint32_t a) {
        std::uint32_t select = a & TaSelectMask;
        if (select > TaSpecular) select = TaCurrent;
        return static_cast<std::uint8_t>(select | (a & (TaComplement | TaAlphaReplicate)));
    };
    for (int i = 0; i < kMaxTextureStages; ++i) {
        const std::uint32_t* st = m_stageStates[i];
        const std::uint32_t colorOp = st[static_cast<int>(StageState::ColorOp)];
        // The first stage with an invalid colour op ends the cascade, so stageCount counts only
        // the leading valid stages, and later stages are ignored even if they are set.
        if (!validOp(colorOp)) break;
        ProgramKey::Stage& s = key.stages[i];
        s.colorOp = static_cast<std::uint8_t>(colorOp);
        s.colorArg1 = arg(st[static_cast<int>(StageState::ColorArg1)]);
        s.colorArg2 = arg(st[static_cast<int>(StageState::ColorArg2)]);
        const std::uint32_t alphaOp = st[static_cast<int>(StageState::AlphaOp)];
        if (validOp(alphaOp)) {
            s.alphaOp = static_cast<std::uint8_t>(alphaOp);
            s.alphaArg1 = arg(st[static_cast<int>(StageState::AlphaArg1)]);
            s.alphaArg2 = arg(st[static_cast<int>(StageState::AlphaArg2)]);
        } else {
            s.alphaOp = TopDisable;
        }
        // Only the low 16 bits of the state are read. An index past the FVF's coordinate sets is
        // keyed as 0xff; with one set, index 1 becomes 0xff.
        const std::uint32_t coord = st[static_cast<int>(StageState::TexCoordIndex)] & 0xffff;
        s.texCoord = static_cast<std::uint8_t>(coord < texCount ? coord : 0xff);
        // Only whether a texture is bound enters the key, not which texture it is.
        s.hasTexture = m_textures[i] ? 1 : 0;
        key.stageCount = static_cast<std::uint8_t>(i + 1);
    }
    return key;
}

}  // namespace plat
