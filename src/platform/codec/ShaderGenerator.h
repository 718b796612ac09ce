#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graphics/GraphicsTypes.h"

namespace plat {

// Everything of the fixed-function state that changes the generated GLSL.
// States that cannot matter (material sources with lighting off, stages after
// the first disabled one...) are left zero, so equal pipelines share a key.
struct ProgramKey {
    struct Stage {
        std::uint8_t colorOp, colorArg1, colorArg2;
        std::uint8_t alphaOp, alphaArg1, alphaArg2;
        std::uint8_t texCoord;  // 0xff: no coordinates in the vertex
        std::uint8_t hasTexture;
    };
    std::uint32_t fvf;
    std::uint32_t userProgram;  // 0: generated halves only
    std::uint8_t lighting, specularEnable, localViewer, normalizeNormals;
    std::uint8_t diffuseSource, specularSource, ambientSource, emissiveSource;
    std::uint8_t alphaFunc;  // 0: no alpha test
    std::uint8_t stageCount;
    // With lighting: the enabled lights in the order they are uploaded, each
    // by its type (LightPoint, LightSpot, LightDirectional); the vertex
    // shader gets one block per light, made for its type, not a loop that
    // weighs every type for every light.
    std::uint8_t lightCount;
    std::uint8_t pad;
    Stage stages[kMaxTextureStages];
    std::uint8_t lightTypes[kMaxActiveLights];

    ProgramKey();
    bool operator==(const ProgramKey& other) const;
};

struct ProgramKeyHash {
    std::size_t operator()(const ProgramKey& key) const;
};

// The GLSL of the fixed-function pipeline for one key. Both halves start
// with the declarations below; a user program supplies its own bodies.
//   in  a_position (vec4), a_normal (vec3), a_diffuse, a_specular (vec4),
//       a_tex0, a_tex1 (vec2)
//   vertex → fragment: v_diffuse, v_specular (vec4), v_tex0, v_tex1 (vec2)
//   uniforms: u_worldView, u_proj (mat4), u_normalMatrix (mat3),
//       u_viewport (x, y, width, height in pixels), u_matDiffuse,
//       u_matAmbient, u_matSpecular, u_matEmissive (vec4), u_matPower,
//       u_ambient, u_tfactor (vec4), u_alphaRef (0..255), u_tex0..u_tex7
std::string GenerateVertexShader(const ProgramKey& key);
std::string GenerateFragmentShader(const ProgramKey& key);
// The declarations a user program's vertex or fragment half is given.
std::string VertexPrelude();
std::string FragmentPrelude();

// The clip-space position in the device's conventions (depth 0..1 to
// OpenGL's range, rows stored top first, pixel centres on integers) from a
// view-space one; a user vertex half calls it.
inline constexpr const char* kToDeviceClipFunction = "ToDeviceClip";

}  // namespace plat
