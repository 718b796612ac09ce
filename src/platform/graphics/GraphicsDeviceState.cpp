/*
 * Pushes the device's cached state into OpenGL just before a draw. ApplyState walks the dirty bits
 * in a fixed order: framebuffer, viewport, the fixed-function groups, program and uniforms, then
 * textures with their samplers. A group is re-sent whole when its bit is set. Redundant binds are
 * avoided by remembering the last buffer, element buffer, framebuffer, program and texture names
 * given to OpenGL. Code elsewhere that binds its own framebuffer sets DFramebuffer afterwards, so
 * the next draw rebinds the render target.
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

// Applying the cached state to OpenGL before a draw: only what changed.
namespace plat {

void GraphicsDevice::ApplySampler(std::uint32_t stage)
{
    // Rewrites every parameter of the stage's sampler object from its sampler states; it is called
    // only for stages whose sampler dirty bit is set.
    const std::uint32_t* ss = m_samplerStates[stage];
    auto S = [ss](SamplerState s) { return ss[static_cast<int>(s)]; };
    const GLuint sampler = m_samplers[stage];
    // Unlisted address modes become GL_REPEAT.
    auto address = [](std::uint32_t a) -> GLint {
        switch (a) {
        case AddressMirror: return GL_MIRRORED_REPEAT;
        case AddressClamp: return GL_CLAMP_TO_EDGE;
        case AddressBorder: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
        }
    };
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, address(S(SamplerState::AddressU)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, address(S(SamplerState::AddressV)));
    float border[4];
    ColorToFloats(S(SamplerState::BorderColor), border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    const std::uint32_t mag = S(SamplerState::MagFilter), min = S(SamplerState::MinFilter),
                        mip = S(SamplerState::MipFilter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, mag == FilterPoint || mag == FilterNone ? GL_NEAREST : GL_LINEAR);
    // Only linear and anisotropic minification count as linear; point, none and unknown values use
    // nearest.
    const bool minLinear = min == FilterLinear || min == FilterAnisotropic;
    GLint minFilter;
    // The mip filter chooses the mipmap form. For example, min linear with mip point gives
    // GL_LINEAR_MIPMAP_NEAREST, while mip none gives plain GL_LINEAR and samples no mipmaps.
    if (mip == FilterPoint) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mip == FilterLinear || mip == FilterAnisotropic) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    else minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    // MaxMipLevel becomes the minimum LOD, so mip levels more detailed than it are not used.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(S(SamplerState::MaxMipLevel)));
    if (m_hasAniso) {
        // The maximum applies only to anisotropic filtering; below 1 it is 1.
        std::uint32_t aniso = 1;
        if (min == FilterAnisotropic || mag == FilterAnisotropic)
            aniso = std::clamp<std::uint32_t>(S(SamplerState::MaxAnisotropy), 1, m_caps.maxAnisotropy);
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(aniso));
    }
}

void GraphicsDevice::ApplyVertexInput(unsigned buffer, std::uintptr_t offset, std::uint32_t stride)
{
    // Re-specifying the attributes is skipped when the buffer, offset, stride and FVF all match
    // the last call and nothing has marked the input dirty.
    if (!(m_dirty & DVertexInput) && buffer == m_inputBuffer && offset == m_inputOffset &&
        stride == m_inputStride && m_fvf == m_inputFvf)
        return;
    m_dirty &= ~DVertexInput;
    m_inputBuffer = buffer;
    m_inputOffset = offset;
    m_inputStride = stride;
    m_inputFvf = m_fvf;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    std::uintptr_t at = offset;
    // Each enabled attribute reads at the running offset and then advances it by its byte size, so
    // the vertex fields must appear in this order.
    auto attrib = [&](GLuint loc, GLint size, GLenum type, GLboolean norm, std::uint32_t bytes) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, size, type, norm, static_cast<GLsizei>(stride), reinterpret_cast<const void*>(at));
        at += bytes;
    };
    // Locations are 0 position, 1 normal, 2 diffuse, 3 specular, and 4 and 5 for texture sets. A
    // vertex with position, normal, diffuse and one texture set gets offsets 0, 12, 24 and 28.
    if ((m_fvf & FvfPositionMask) == FvfXyzRhw) attrib(0, 4, GL_FLOAT, GL_FALSE, 16);
    else attrib(0, 3, GL_FLOAT, GL_FALSE, 12);
    // An absent attribute is disabled and given a constant: a zero normal, white diffuse, zero
    // specular and zero texture coordinates.
    if (m_fvf & FvfNormal) attrib(1, 3, GL_FLOAT, GL_FALSE, 12);
    else { glDisableVertexAttribArray(1); glVertexAttrib3f(1, 0, 0, 0); }
    // Colours are 0xAARRGGBB words: bytes B, G, R, A.
    if (m_fvf & FvfDiffuse) attrib(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    else { glDisableVertexAttribArray(2); glVertexAttrib4f(2, 1, 1, 1, 1); }
    if (m_fvf & FvfSpecular) attrib(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    else { glDisableVertexAttribArray(3); glVertexAttrib4f(3, 0, 0, 0, 0); }
    const std::uint32_t texCount = (m_fvf & FvfTexCountMask) >> 8;
    // Only the first two texture coordinate sets are fed to the shader; further sets in the FVF
    // get no attribute.
    for (GLuint t = 0; t < 2; ++t) {
        if (t < texCount) attrib(4 + t, 2, GL_FLOAT, GL_FALSE, 8);
        else { glDisableVertexAttribArray(4 + t); glVertexAttrib2f(4 + t, 0, 0); }
    }
}

void GraphicsDevice::BindElementBuffer(unsigned buffer)
{
    // The element-buffer name is cached, so repeated indexed draws from the same buffer skip the
    // bind.
    if (buffer == m_boundElements) return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    m_boundElements = buffer;
}

bool GraphicsDevice::ApplyState()
{
    // A missing render target or an incomplete framebuffer stops the draw before any other state
    // is touched, leaving the other dirty bits set for the next attempt.
    if ((m_dirty & DFramebuffer) && !ApplyFramebuffer()) return false;
    if (m_dirty & DViewport) ApplyViewport();
    if (m_dirty & DDepth) ApplyDepth();
    if (m_dirty & DCull) ApplyCull();
    if (m_dirty & DFill) ApplyFill();
    if (m_dirty & DBlend) ApplyBlend();
    if (m_dirty & DColorMask) ApplyColorMask();
    if (m_dirty & DDepthBias) ApplyDepthBias();
    // Framebuffer and viewport clear their own bits; the program and light bits are cleared inside
    // ApplyProgram, and only when their upload happens.
    m_dirty &= ~(DDepth | DCull | DFill | DBlend | DColorMask | DDepthBias);
    if (!ApplyProgram()) return false;
    ApplyTextures();
    return true;
}

bool GraphicsDevice::ApplyFramebuffer()
{
    if (!m_renderTarget) return false;
    const GLuint fb = FramebufferFor(m_renderTarget, m_depthSurface);
    if (!fb) return false;
    if (fb != m_boundFramebuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        m_boundFramebuffer = fb;
    }
    m_dirty &= ~DFramebuffer;
    return true;
}

void GraphicsDevice::ApplyViewport()
{
    glViewport(static_cast<GLint>(m_viewport.x), static_cast<GLint>(m_viewport.y),
               static_cast<GLsizei>(m_viewport.width), static_cast<GLsizei>(m_viewport.height));
    glDepthRange(m_viewport.minZ, m_viewport.maxZ);
    m_dirty &= ~DViewport;
}

void GraphicsDevice::ApplyDepth()
{
    if (RenderStateValue(RenderState::ZEnable)) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthFunc(GlCompare(RenderStateValue(RenderState::ZFunc)));
    glDepthMask(RenderStateValue(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
}

void GraphicsDevice::ApplyCull()
{
    const std::uint32_t cull = RenderStateValue(RenderState::CullMode);
    if (cull == CullCW || cull == CullCCW) {
        glEnable(GL_CULL_FACE);
        // CullCCW removes back faces and CullCW removes front faces; any other value disables
        // culling.
        glCullFace(cull == CullCCW ? GL_BACK : GL_FRONT);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

void GraphicsDevice::ApplyFill()
{
    const std::uint32_t fill = RenderStateValue(RenderState::FillMode);
    // FillPoint and FillWireframe draw points and lines; any other value fills.
    glPolygonMode(GL_FRONT_AND_BACK, fill == FillPoint ? GL_POINT : fill == FillWireframe ? GL_LINE : GL_FILL);
}

void GraphicsDevice::ApplyBlend()
{
    if (RenderStateValue(RenderState::AlphaBlendEnable)) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    glBlendFunc(GlBlend(RenderStateValue(RenderState::SrcBlend)), GlBlend(RenderStateValue(RenderState::DestBlend)));
    glBlendEquation(GlBlendOp(RenderStateValue(RenderState::BlendOp)));
}

void GraphicsDevice::ApplyColorMask()
{
    const std::uint32_t m = RenderStateValue(RenderState::ColorWriteEnable);
    glColorMask((m & ColorWriteRed) != 0, (m & ColorWriteGreen) != 0, (m & ColorWriteBlue) != 0,
                (m & ColorWriteAlpha) != 0);
}

void GraphicsDevice::ApplyDepthBias()
{
    // Both states store float bit patterns, which are read back as floats.
    const float bias = BitsFloat(RenderStateValue(RenderState::DepthBias));
    const float slope = BitsFloat(RenderStateValue(RenderState::SlopeScaleDepthBias));
    if (bias == 0 && slope == 0) {
        glDisable(GL_POLYGON_OFFSET_FILL);
    } else {
        // The bias is in depth units; OpenGL counts steps of the 16-bit buffer.
        glEnable(GL_POLYGON_OFFSET_FILL);
        // A bias of 0.0001 becomes 6.5535 offset units; the slope passes through unchanged.
        glPolygonOffset(slope, bias * 65535.0f);
    }
}

bool GraphicsDevice::ApplyProgram()
{
    // The program is looked up again only when a key-affecting state has changed or no program is
    // current.
    if ((m_dirty & DProgram) || !m_currentProgram) {
        Program* program = FindProgram();
        // A program that failed to build stops the draw. DProgram stays set, so the next draw
        // looks it up again and hits the cached failure.
        if (!program->name) return false;
        if (program != m_currentProgram) {
            glUseProgram(program->name);
            m_currentProgram = program;
        }
        m_dirty &= ~DProgram;
    }
    if (!m_currentProgram || !m_currentProgram->name) return false;
    // This runs on every draw; the per-group versions inside keep it from re-sending unchanged
    // uniforms.
    UploadUniforms(*m_currentProgram);
    // DLights stays set while programs without a Lights block are drawn, so the next lit program
    // still receives the current lights.
    if ((m_dirty & DLights) && m_currentProgram->usesLights) {
        UploadLights();
        m_dirty &= ~DLights;
    }
    return true;
}

void GraphicsDevice::ApplyTextures()
{
    for (int i = 0; i < kMaxTextureStages; ++i) {
        // Stages with no texture are skipped, and their sampler dirty bits stay set until a
        // texture is bound.
        if (!m_textures[i]) continue;
        const GLuint name = m_textures[i]->GetName();
        if (m_boundTextures[i] != name) {
            // Unit i matches the u_texN sampler that was set when the program was built.
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, name);
            m_boundTextures[i] = name;
        }
        if (m_dirtySamplers & (1u << i)) {
            ApplySampler(i);
            m_dirtySamplers &= ~(1u << i);
        }
    }
}

}  // namespace plat
