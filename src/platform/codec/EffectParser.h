#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/GraphicsTypes.h"

namespace plat {

// What one state assignment of a pass sets on the device.
enum class EffectStateKind {
    Render,       // state: RenderState
    Stage,        // state: StageState, index: stage
    Sampler,      // state: SamplerState, index: sampler
    Texture,      // index: stage; texture: parameter (-1 none)
    LightEnable,  // index: light
    MaterialDiffuse,
    MaterialAmbient,
    MaterialSpecular,
    MaterialEmissive,
    MaterialPower,  // value: float bits
    VertexProgram,  // program: index in EffectSource::programs (-1 generated)
    PixelProgram,
};

struct EffectAssignment {
    EffectStateKind kind = EffectStateKind::Render;
    int state = 0;
    std::uint32_t index = 0;
    std::uint32_t value = 0;
    ColorValue color;
    int texture = -1;
    int program = -1;
    int line = 0;
};

struct EffectPass {
    std::string name;
    std::vector<EffectAssignment> assignments;
};

struct EffectTechnique {
    std::string name;
    std::vector<EffectPass> passes;
};

struct EffectProgramSource {
    std::string name;  // empty when written inside a pass
    bool vertex = false;
    std::string glsl;
    int line = 0;
};

// A parsed effect file: texture parameters in declaration order, the GLSL
// programs, the techniques.
struct EffectSource {
    std::vector<std::string> textures;
    std::vector<EffectProgramSource> programs;
    std::vector<EffectTechnique> techniques;
};

// Reads our effect language (data/Effects/README.md). On failure the error
// reads "<sourceName>(<line>): <what was expected>".
bool ParseEffect(std::string_view text, std::string_view sourceName, EffectSource& out, std::string& error);

// The state names the language knows, in table order (documentation, tests).
std::vector<std::string> EffectStateNames();

}  // namespace plat
