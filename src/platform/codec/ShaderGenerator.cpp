/*
 * Builds GLSL 3.30 source for the fixed-function pipeline from a ProgramKey, which is compared and
 * hashed byte by byte so it can key a cache of programs. The vertex half either maps
 * pretransformed screen positions straight to clip space, or transforms by u_worldView and u_proj
 * and, with lighting, unrolls one block per enabled light. The fragment half threads a running
 * colour cur through each stage, then adds specular and runs the alpha test.
 */
#include "platform/codec/ShaderGenerator.h"

#include <cstring>

namespace plat {

ProgramKey::ProgramKey()
{
    // Zeroes every byte, padding included, because equality and the hash read raw bytes; fields a
    // caller leaves unset stay zero.
    std::memset(this, 0, sizeof(*this));
}

bool ProgramKey::operator==(const ProgramKey& other) const
{
    return std::memcmp(this, &other, sizeof(*this)) == 0;
}

std::size_t ProgramKeyHash::operator()(const ProgramKey& key) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(&key);
    std::uint64_t h = 1469598103934665603ull;
    // Each byte is xored into the 64-bit state, which is then multiplied, so every byte of the key
    // counts; the result is cut to size_t.
    for (std::size_t i = 0; i < sizeof(key); ++i) h = (h ^ p[i]) * 1099511628211ull;
    return static_cast<std::size_t>(h);
}

namespace {

const char* kCommon = "#version 330 core\n";

const char* kVertexDecl = R"(layout(location = 0) in vec4 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_diffuse;
layout(location = 3) in vec4 a_specular;
layout(location = 4) in vec2 a_tex0;
layout(location = 5) in vec2 a_tex1;
uniform mat4 u_worldView;
uniform mat4 u_proj;
uniform mat3 u_normalMatrix;
uniform vec4 u_viewport;
uniform vec4 u_matDiffuse;
uniform vec4 u_matAmbient;
uniform vec4 u_matSpecular;
uniform vec4 u_matEmissive;
uniform float u_matPower;
uniform vec4 u_ambient;
out vec4 v_diffuse;
out vec4 v_specular;
out vec2 v_tex0;
out vec2 v_tex1;
struct LightData {
    vec4 diffuse;
    vec4 specular;
    vec4 ambient;
    vec4 position;   // view space; w: range
    vec4 direction;  // view space, unit; w: type
    vec4 atten;      // a0, a1, a2, falloff
    vec4 spot;       // cos(theta / 2), cos(phi / 2)
};
layout(std140) uniform Lights {
    ivec4 u_lightCount;
    LightData u_lights[30];
};
// Depth 0..1 to -w..w, rows stored top first, and pixel centres on integer
// coordinates as the engine's pixel-space layouts expect. The shift is a
// little short of half a pixel, so that an edge through pixel centres
// covers those on its top and left side whatever the rasteriser's own
// rule for ties.
const float kPixelShift = 0.5 - 1.0 / 32.0;
vec4 ToDeviceClip(vec4 clip)
{
    clip.y = -clip.y;
    clip.z = 2.0 * clip.z - clip.w;
    clip.xy += 2.0 * kPixelShift * clip.w / u_viewport.zw;
    return clip;
}
)";

const char* kFragmentDecl = R"(in vec4 v_diffuse;
in vec4 v_specular;
in vec2 v_tex0;
in vec2 v_tex1;
uniform sampler2D u_tex0;
uniform sampler2D u_tex1;
uniform sampler2D u_tex2;
uniform sampler2D u_tex3;
uniform sampler2D u_tex4;
uniform sampler2D u_tex5;
uniform sampler2D u_tex6;
uniform sampler2D u_tex7;
uniform vec4 u_tfactor;
uniform float u_alphaRef;
out vec4 o_color;
)";

const char* SourceExpr(std::uint8_t source, std::uint32_t fvf, const char* material)
{
    // A vertex colour stands in for the material only when the vertex format carries it; McsColor1
    // without FvfDiffuse falls back to the material uniform.
    if (source == McsColor1 && (fvf & FvfDiffuse)) return "a_diffuse";
    if (source == McsColor2 && (fvf & FvfSpecular)) return "a_specular";
    return material;
}

std::string ArgBase(std::uint32_t arg, int stage)
{
    // Only the select bits choose the source; an unknown one reads the running colour, and
    // TaTexture means this stage's own sample tN.
    switch (arg & TaSelectMask) {
    case TaDiffuse: return "v_diffuse";
    case TaCurrent: return "cur";
    case TaTexture: return "t" + std::to_string(stage);
    case TaTFactor: return "u_tfactor";
    case TaSpecular: return "v_specular";
    default: return "cur";
    }
}

std::string ColorArg(std::uint32_t arg, int stage)
{
    std::string base = ArgBase(arg, stage);
    // Replication comes before complement: TaTexture with TaComplement at stage 1 gives (vec3(1.0)
    // - t1.rgb).
    std::string v = (arg & TaAlphaReplicate) ? "vec3(" + base + ".a)" : base + ".rgb";
    if (arg & TaComplement) v = "(vec3(1.0) - " + v + ")";
    return v;
}

std::string AlphaArg(std::uint32_t arg, int stage)
{
    std::string v = ArgBase(arg, stage) + ".a";
    if (arg & TaComplement) v = "(1.0 - " + v + ")";
    return v;
}

// One stage operation on two arguments of one type (vec3 or float).
std::string Operation(std::uint32_t op, const std::string& a, const std::string& b, int stage)
{
    const std::string t = "t" + std::to_string(stage);
    // f weights the first argument and 1 - f the second; operands arrive parenthesised or as
    // single terms, so pasting them keeps precedence.
    auto blend = [&](const std::string& f) { return a + " * " + f + " + " + b + " * (1.0 - " + f + ")"; };
    switch (op) {
    case TopSelectArg1: return a;
    case TopSelectArg2: return b;
    case TopModulate: return a + " * " + b;
    case TopModulate2x: return a + " * " + b + " * 2.0";
    case TopModulate4x: return a + " * " + b + " * 4.0";
    case TopAdd: return a + " + " + b;
    case TopAddSigned: return a + " + " + b + " - 0.5";
    case TopAddSigned2x: return "(" + a + " + " + b + " - 0.5) * 2.0";
    case TopSubtract: return a + " - " + b;
    case TopAddSmooth: return a + " + " + b + " * (1.0 - " + a + ")";
    case TopBlendDiffuseAlpha: return blend("v_diffuse.a");
    case TopBlendTextureAlpha: return blend(t + ".a");
    case TopBlendFactorAlpha: return blend("u_tfactor.a");
    // Premultiplied form: the first argument is added whole and only the second is scaled by the
    // texture's inverse alpha.
    case TopBlendTextureAlphaPM: return a + " + " + b + " * (1.0 - " + t + ".a)";
    case TopBlendCurrentAlpha: return blend("cur.a");
    default: return a;
    }
}

const char* Compare(std::uint8_t func)
{
    // Each condition tests the local a declared just before the test; any value not listed passes
    // every fragment.
    switch (func) {
    case CmpNever: return "false";
    case CmpLess: return "a < u_alphaRef";
    case CmpEqual: return "a == u_alphaRef";
    case CmpLessEqual: return "a <= u_alphaRef";
    case CmpGreater: return "a > u_alphaRef";
    case CmpNotEqual: return "a != u_alphaRef";
    case CmpGreaterEqual: return "a >= u_alphaRef";
    default: return "true";
    }
}

// One enabled light's share of the vertex colours, written for its type,
// with the light's index fixed.
std::string LightBlock(int index, std::uint8_t type, bool specular)
{
    std::string s = "    {\n        LightData l = u_lights[" + std::to_string(index) + "];\n";
    std::string indent = "        ";
    // Directional lights shine along -direction with no falloff and no range; point and spot
    // lights are cut off beyond position.w.
    if (type == LightDirectional) {
        s += "        vec3 L = -l.direction.xyz;\n"
             "        float atten = 1.0;\n";
    } else {
        s += "        vec3 d = l.position.xyz - P.xyz;\n"
             "        float dist = length(d);\n"
             "        if (dist <= l.position.w) {\n";
        indent = "            ";
        // A vertex on the light itself gets a fixed direction; attenuation is 1 / (a0 + a1 d + a2
        // d²), or 1 when that sum is not positive.
        s += indent + "vec3 L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, -1.0);\n" + indent +
             "float q = l.atten.x + l.atten.y * dist + l.atten.z * dist * dist;\n" + indent +
             "float atten = q > 0.0 ? 1.0 / q : 1.0;\n";
        // Spot: outside the phi cone the light is gone, inside theta it stays whole, and between
        // them it eases by falloff; the max keeps the division defined when the two cosines are
        // equal.
        if (type == LightSpot)
            s += indent + "float rho = dot(l.direction.xyz, -L);\n" + indent + "if (rho <= l.spot.y) atten = 0.0;\n" +
                 indent + "else if (rho <= l.spot.x)\n" + indent +
                 "    atten *= pow((rho - l.spot.y) / max(l.spot.x - l.spot.y, 1e-6), l.atten.w);\n";
    }
    // Ambient is added even for faces turned away; diffuse and specular only when N·L is positive,
    // specular using the half vector of L and V, with power 0 giving a factor of 1.
    s += indent + "diffuse += atten * l.ambient.rgb * mA.rgb;\n" + indent + "float NdotL = dot(N, L);\n" + indent +
         "if (NdotL > 0.0) {\n" + indent + "    diffuse += atten * NdotL * l.diffuse.rgb * mD.rgb;\n";
    if (specular)
        s += indent + "    vec3 H = normalize(L + V);\n" + indent + "    float NdotH = max(dot(N, H), 0.0);\n" + indent +
             "    specular += atten * (u_matPower > 0.0 ? pow(NdotH, u_matPower) : 1.0) * l.specular.rgb * mS.rgb;\n";
    s += indent + "}\n";
    if (type != LightDirectional) s += "        }\n";
    s += "    }\n";
    return s;
}

}  // namespace

std::string VertexPrelude()
{
    return std::string(kCommon) + kVertexDecl;
}

std::string FragmentPrelude()
{
    return std::string(kCommon) + kFragmentDecl;
}

std::string GenerateVertexShader(const ProgramKey& key)
{
    const std::uint32_t fvf = key.fvf;
    std::string s = VertexPrelude();
    s += "void main()\n{\n";
    // For XYZRHW vertices xy are pixels, shifted by kPixelShift, moved into the viewport and
    // scaled to -1..1, with y not negated as ToDeviceClip does; e.g. viewport (0, 0, 640, 480)
    // puts x = 0 at 0.46875 / 320 - 1. Multiplying by w = 1/rhw lets the divide restore these
    // values.
    if ((fvf & FvfPositionMask) == FvfXyzRhw) {
        // Screen positions: no transform, no lighting.
        s += "    float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;\n"
             "    vec2 ndc = (a_position.xy + kPixelShift - u_viewport.xy) / u_viewport.zw * 2.0 - 1.0;\n"
             "    gl_Position = vec4(ndc * w, (a_position.z * 2.0 - 1.0) * w, w);\n";
        s += (fvf & FvfDiffuse) ? "    v_diffuse = a_diffuse;\n" : "    v_diffuse = vec4(1.0);\n";
        s += (fvf & FvfSpecular) ? "    v_specular = a_specular;\n" : "    v_specular = vec4(0.0);\n";
    } else {
        s += "    vec4 P = u_worldView * vec4(a_position.xyz, 1.0);\n"
             "    gl_Position = ToDeviceClip(u_proj * P);\n";
        if (key.lighting) {
            const char* md = SourceExpr(key.diffuseSource, fvf, "u_matDiffuse");
            const char* ms = SourceExpr(key.specularSource, fvf, "u_matSpecular");
            const char* ma = SourceExpr(key.ambientSource, fvf, "u_matAmbient");
            const char* me = SourceExpr(key.emissiveSource, fvf, "u_matEmissive");
            s += std::string("    vec4 mD = ") + md + ";\n    vec4 mS = " + ms + ";\n    vec4 mA = " + ma +
                 ";\n    vec4 mE = " + me + ";\n";
            s += "    vec3 N = u_normalMatrix * a_normal;\n";
            // Normalising is skipped for a zero normal, so the shader never divides by zero.
            if (key.normalizeNormals) s += "    if (dot(N, N) > 0.0) N = normalize(N);\n";
            s += key.localViewer ? "    vec3 V = normalize(-P.xyz);\n" : "    vec3 V = vec3(0.0, 0.0, -1.0);\n";
            // The colour starts as emissive plus the global ambient times the ambient material,
            // and each light adds to it.
            s += "    vec3 diffuse = mE.rgb + u_ambient.rgb * mA.rgb;\n"
                 "    vec3 specular = vec3(0.0);\n";
            for (int i = 0; i < key.lightCount; ++i) s += LightBlock(i, key.lightTypes[i], key.specularEnable != 0);
            // Sums are clamped to 0..1; alpha comes only from the diffuse and specular materials.
            s += "    v_diffuse = clamp(vec4(diffuse, mD.a), 0.0, 1.0);\n"
                 "    v_specular = clamp(vec4(specular, mS.a), 0.0, 1.0);\n";
        } else {
            s += (fvf & FvfDiffuse) ? "    v_diffuse = a_diffuse;\n" : "    v_diffuse = vec4(1.0);\n";
            s += (fvf & FvfSpecular) ? "    v_specular = a_specular;\n" : "    v_specular = vec4(0.0);\n";
        }
    }
    // The coordinate count sits from bit 8 of the vertex format; only the first two sets are
    // passed, and a missing one reads as zero.
    const std::uint32_t texCount = (fvf & FvfTexCountMask) >> 8;
    s += texCount >= 1 ? "    v_tex0 = a_tex0;\n" : "    v_tex0 = vec2(0.0);\n";
    s += texCount >= 2 ? "    v_tex1 = a_tex1;\n" : "    v_tex1 = vec2(0.0);\n";
    s += "}\n";
    return s;
}

std::string GenerateFragmentShader(const ProgramKey& key)
{
    std::string s = FragmentPrelude();
    // The running colour starts as the vertex diffuse, so the current argument at stage 0 reads
    // it.
    s += "void main()\n{\n    vec4 cur = v_diffuse;\n";
    for (int i = 0; i < key.stageCount; ++i) {
        const ProgramKey::Stage& st = key.stages[i];
        const std::string n = std::to_string(i);
        if (st.hasTexture) {
            // A texCoord of 0xff, or any index past 1, samples at (0, 0).
            const char* coord = st.texCoord == 0 ? "v_tex0" : st.texCoord == 1 ? "v_tex1" : "vec2(0.0)";
            s += "    vec4 t" + n + " = texture(u_tex" + n + ", " + coord + ");\n";
        } else {
            // A stage without a texture reads it as white.
            s += "    vec4 t" + n + " = vec4(1.0);\n";
        }
        // Each stage's colour and alpha are clamped to 0..1, and the stage's own braces keep c and
        // a local to it.
        s += "    {\n        vec3 c = clamp(" +
             Operation(st.colorOp, ColorArg(st.colorArg1, i), ColorArg(st.colorArg2, i), i) +
             ", 0.0, 1.0);\n";
        // A disabled alpha operation carries the previous alpha through.
        if (st.alphaOp == TopDisable)
            s += "        float a = cur.a;\n";
        else
            s += "        float a = clamp(" +
                 Operation(st.alphaOp, AlphaArg(st.alphaArg1, i), AlphaArg(st.alphaArg2, i), i) +
                 ", 0.0, 1.0);\n";
        s += "        cur = vec4(c, a);\n    }\n";
    }
    if (key.specularEnable) s += "    cur.rgb = min(cur.rgb + v_specular.rgb, vec3(1.0));\n";
    if (key.alphaFunc) {
        // Alpha is brought to 0..255 and rounded to match u_alphaRef, e.g. 0.5 gives floor(128.0)
        // = 128; the fragment is discarded when the comparison fails.
        s += "    float a = floor(cur.a * 255.0 + 0.5);\n";
        s += std::string("    if (!(") + Compare(key.alphaFunc) + ")) discard;\n";
    }
    s += "    o_color = cur;\n}\n";
    return s;
}

}  // namespace plat
