#pragma once
// What the graphics device's own files share: its dirty flags, the light
// block's layout, the GL translations of the engine's enumerations, and the
// compiled-program record. Included by the device's .cpp files only.
#include <epoxy/gl.h>

#include <cstdint>
#include <string>

#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/math/MathTypes.h"

namespace plat {

enum Dirty : std::uint32_t {
    DProgram = 1u << 0,
    DLights = 1u << 1,
    DDepth = 1u << 2,
    DCull = 1u << 3,
    DBlend = 1u << 4,
    DColorMask = 1u << 5,
    DDepthBias = 1u << 6,
    DFill = 1u << 7,
    DVertexInput = 1u << 9,
    DFramebuffer = 1u << 10,
    DViewport = 1u << 11,
};
enum Version { VTransforms, VMaterial, VMisc };

constexpr int kLightStride = 7;  // vec4s per light in the uniform block
constexpr std::uint32_t kLightBlockBytes = 16 + kMaxActiveLights * kLightStride * 16;

GLenum GlCompare(std::uint32_t f);
GLenum GlBlend(std::uint32_t b);
GLenum GlBlendOp(std::uint32_t op);
GLenum GlPrimitive(PrimitiveType type);
std::uint32_t ElementCount(PrimitiveType type, std::uint32_t primitives);
void ColorToFloats(Color c, float out[4]);
void NormalMatrix(const Matrix& m, float out[9]);
bool CompileShader(GLuint shader, const std::string& source, std::string* errors = nullptr);

struct GraphicsDevice::Program {
    GLuint name = 0;
    GLint worldView = -1, proj = -1, normal = -1, viewport = -1;
    GLint matDiffuse = -1, matAmbient = -1, matSpecular = -1, matEmissive = -1, matPower = -1, ambient = -1;
    GLint tfactor = -1, alphaRef = -1;
    std::uint32_t versions[3] = {0, 0, 0};
    bool usesLights = false;
};

}  // namespace plat
