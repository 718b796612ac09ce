/*
 * Turns a program key into a linked GL program, caches it by key, and feeds it the device's
 * transforms, material, render states and lights. FindProgram builds the key from the current
 * state and compiles only on a cache miss. ApplyProgram then calls UploadUniforms, which compares
 * each program's three version counters with the device's and re-sends only the groups that
 * changed. Every program's Lights block is tied to binding point 0, and UploadLights fills the
 * device's single m_lightBuffer rather than one buffer per program.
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

// The program cache: the key of the fixed-function state, the generated
// program compiled once per key, and the uniforms and lights it reads.
namespace plat {

GraphicsDevice::Program* GraphicsDevice::FindProgram()
{
    // The key is rebuilt on every lookup, so any state change that alters it selects a different
    // program without extra bookkeeping.
    const ProgramKey key = BuildProgramKey();
    auto found = m_programs.find(key);
    if (found != m_programs.end()) return found->second.get();
    // The map owns the program, and the raw pointer stays valid while the entry exists, because
    // the pointed-to object does not move when the map rehashes.
    std::unique_ptr<Program> program = CompileProgram(key);
    Program* raw = program.get();
    m_programs.emplace(key, std::move(program));
    return raw;
}

// Generated halves unless the user program brings its own; a program that
// fails to compile or link is kept with name 0, so it is not tried again.
std::unique_ptr<GraphicsDevice::Program> GraphicsDevice::CompileProgram(const ProgramKey& key)
{
    auto program = std::make_unique<Program>();
    std::string vs, fs;
    // A user program may supply only one stage: the prelude is prepended to its text, and the
    // missing stage is generated from the key.
    if (m_userProgram && !m_userProgram->GetVertexSource().empty())
        vs = VertexPrelude() + m_userProgram->GetVertexSource();
    else
        vs = GenerateVertexShader(key);
    if (m_userProgram && !m_userProgram->GetFragmentSource().empty())
        fs = FragmentPrelude() + m_userProgram->GetFragmentSource();
    else
        fs = GenerateFragmentShader(key);
    GLuint v = glCreateShader(GL_VERTEX_SHADER);
    GLuint f = glCreateShader(GL_FRAGMENT_SHADER);
    // The fragment shader is compiled only if the vertex shader succeeds; on either failure, name
    // stays 0.
    if (CompileShader(v, vs) && CompileShader(f, fs)) {
        GLuint p = glCreateProgram();
        glAttachShader(p, v);
        glAttachShader(p, f);
        glLinkProgram(p);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (ok) {
            program->name = p;
        } else {
            char log[2048] = {};
            glGetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
            LOG_PLATFORM_ERROR("glLinkProgram", log);
            glDeleteProgram(p);
        }
    }
    // The shaders can be deleted whether the link succeeded or not; attached shaders are freed
    // together with their program.
    glDeleteShader(v);
    glDeleteShader(f);
    // Uniforms that a program does not declare return location -1, and OpenGL ignores glUniform
    // calls made with -1.
    if (GLuint p = program->name) {
        Program& pr = *program;
        pr.worldView = glGetUniformLocation(p, "u_worldView");
        pr.proj = glGetUniformLocation(p, "u_proj");
        pr.normal = glGetUniformLocation(p, "u_normalMatrix");
        pr.viewport = glGetUniformLocation(p, "u_viewport");
        pr.matDiffuse = glGetUniformLocation(p, "u_matDiffuse");
        pr.matAmbient = glGetUniformLocation(p, "u_matAmbient");
        pr.matSpecular = glGetUniformLocation(p, "u_matSpecular");
        pr.matEmissive = glGetUniformLocation(p, "u_matEmissive");
        pr.matPower = glGetUniformLocation(p, "u_matPower");
        pr.ambient = glGetUniformLocation(p, "u_ambient");
        pr.tfactor = glGetUniformLocation(p, "u_tfactor");
        pr.alphaRef = glGetUniformLocation(p, "u_alphaRef");
        // Only programs that declare a Lights block get it tied to binding point 0 and are marked
        // to receive UploadLights.
        const GLuint block = glGetUniformBlockIndex(p, "Lights");
        if (block != GL_INVALID_INDEX) {
            glUniformBlockBinding(p, block, 0);
            pr.usesLights = true;
        }
        // The program is made current so its sampler uniforms can be set. m_currentProgram is then
        // cleared because it no longer matches the GL binding, which makes ApplyProgram call
        // glUseProgram again.
        glUseProgram(p);
        m_currentProgram = nullptr;
        // Each u_texN sampler is pointed at texture unit N, the same unit ApplyTextures binds
        // stage N to.
        for (int i = 0; i < kMaxTextureStages; ++i) {
            const std::string name = "u_tex" + std::to_string(i);
            const GLint loc = glGetUniformLocation(p, name.c_str());
            if (loc >= 0) glUniform1i(loc, i);
        }
    }
    return program;
}

void GraphicsDevice::UploadUniforms(Program& p)
{
    // A group is sent when the program's copy of its counter differs from the device's, and the
    // copy is then updated, so each program tracks its own staleness.
    if (p.versions[VTransforms] != m_versions[VTransforms]) {
        // World comes first: with the engine's row-vector convention, a position is multiplied by
        // World and then by View.
        const Matrix worldView = MatrixMultiply(m_transforms[static_cast<int>(TransformType::World)],
                                                m_transforms[static_cast<int>(TransformType::View)]);
        // Uploaded as stored: GLSL's M * v is then the engine's v × M.
        glUniformMatrix4fv(p.worldView, 1, GL_FALSE, &worldView.m[0][0]);
        glUniformMatrix4fv(p.proj, 1, GL_FALSE, &m_transforms[static_cast<int>(TransformType::Projection)].m[0][0]);
        // Only shaders that use the normal matrix pay for the 3×3 inverse.
        if (p.normal >= 0) {
            float n[9];
            NormalMatrix(worldView, n);
            glUniformMatrix3fv(p.normal, 1, GL_FALSE, n);
        }
        p.versions[VTransforms] = m_versions[VTransforms];
    }
    if (p.versions[VMaterial] != m_versions[VMaterial]) {
        glUniform4fv(p.matDiffuse, 1, &m_material.diffuse.r);
        glUniform4fv(p.matAmbient, 1, &m_material.ambient.r);
        glUniform4fv(p.matSpecular, 1, &m_material.specular.r);
        glUniform4fv(p.matEmissive, 1, &m_material.emissive.r);
        glUniform1f(p.matPower, m_material.power);
        float a[4];
        // The ambient render state is a packed colour; it is unpacked and sent with the material
        // group.
        ColorToFloats(m_renderStates[static_cast<int>(RenderState::Ambient)], a);
        glUniform4fv(p.ambient, 1, a);
        p.versions[VMaterial] = m_versions[VMaterial];
    }
    if (p.versions[VMisc] != m_versions[VMisc]) {
        float t[4];
        ColorToFloats(m_renderStates[static_cast<int>(RenderState::TextureFactor)], t);
        glUniform4fv(p.tfactor, 1, t);
        // Only the low byte of AlphaRef is used, so the uniform ranges over 0..255.
        glUniform1f(p.alphaRef, static_cast<float>(m_renderStates[static_cast<int>(RenderState::AlphaRef)] & 0xff));
        // Width and height are raised to at least 1, so a zero-sized viewport still sends a
        // nonzero size.
        glUniform4f(p.viewport, static_cast<float>(m_viewport.x), static_cast<float>(m_viewport.y),
                    static_cast<float>(std::max<std::uint32_t>(m_viewport.width, 1)),
                    static_cast<float>(std::max<std::uint32_t>(m_viewport.height, 1)));
        p.versions[VMisc] = m_versions[VMisc];
    }
}

void GraphicsDevice::UploadLights()
{
    // The block starts with a 16-byte header whose first word holds the light count, followed by
    // kLightStride vec4s (28 floats) per light.
    float block[kLightBlockBytes / 4] = {};
    int count = 0;
    const Matrix& view = m_transforms[static_cast<int>(TransformType::View)];
    // Disabled lights are skipped and lights past kMaxActiveLights are dropped; the packed slots
    // are consecutive.
    for (std::size_t i = 0; i < m_lights.size() && count < kMaxActiveLights; ++i) {
        if (!m_lightEnabled[i]) continue;
        const Light& l = m_lights[i];
        // Each slot holds, in order: diffuse, specular, ambient, view-space position with range,
        // view-space direction with type, three attenuation factors with falloff, then the two
        // cone cosines. The slot's last two floats stay zero.
        float* d = block + 4 + count * kLightStride * 4;
        auto color = [](float* out, const ColorValue& c) {
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
        };
        color(d + 0, l.diffuse);
        color(d + 4, l.specular);
        color(d + 8, l.ambient);
        // Position and direction are moved into view space using View alone, and the direction is
        // renormalised afterwards.
        const Vec3 p = Vec3TransformCoord(l.position, view);
        const Vec3 dir = Vec3Normalize(Vec3TransformNormal(l.direction, view));
        d[12] = p.x;
        d[13] = p.y;
        d[14] = p.z;
        d[15] = l.range;
        d[16] = dir.x;
        d[17] = dir.y;
        d[18] = dir.z;
        d[19] = static_cast<float>(l.type);
        d[20] = l.attenuation0;
        d[21] = l.attenuation1;
        d[22] = l.attenuation2;
        d[23] = l.falloff;
        // The angles are halved before taking the cosine; a theta of π/3 gives cos(π/6) ≈ 0.866.
        d[24] = std::cos(l.theta * 0.5f);
        d[25] = std::cos(l.phi * 0.5f);
        ++count;
    }
    // The count is copied bit for bit as an int32, not converted to a float value.
    std::int32_t n = count;
    std::memcpy(block, &n, 4);
    glBindBuffer(GL_UNIFORM_BUFFER, m_lightBuffer);
    // Only the header and the used light slots are sent; two lights upload 16 + 2 × 112 = 240
    // bytes.
    glBufferSubData(GL_UNIFORM_BUFFER, 0, 16 + count * kLightStride * 16, block);
}

}  // namespace plat
