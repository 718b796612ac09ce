/*
 * Translates the engine's comparison, blend, blend-operation and primitive enumerations into
 * OpenGL constants. It also supplies the small helpers that the device's other files share:
 * element counts for draws, colour unpacking, the normal matrix and shader compilation. Each
 * translation falls back to a fixed GL value for anything it does not list, so an out-of-range
 * state still becomes a valid GL enum.
 */
#include "platform/graphics/GraphicsDeviceGL.h"

#include <cmath>

#include "platform/system/PlatformLog.h"

namespace plat {

// CmpAlways and any unlisted value both map to GL_ALWAYS.
GLenum GlCompare(std::uint32_t f)
{
    switch (f) {
    case CmpNever: return GL_NEVER;
    case CmpLess: return GL_LESS;
    case CmpEqual: return GL_EQUAL;
    case CmpLessEqual: return GL_LEQUAL;
    case CmpGreater: return GL_GREATER;
    case CmpNotEqual: return GL_NOTEQUAL;
    case CmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Unlisted values, including any out-of-range state, become GL_ONE.
GLenum GlBlend(std::uint32_t b)
{
    switch (b) {
    case BlendZero: return GL_ZERO;
    case BlendOne: return GL_ONE;
    case BlendSrcColor: return GL_SRC_COLOR;
    case BlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendSrcAlpha: return GL_SRC_ALPHA;
    case BlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendDestAlpha: return GL_DST_ALPHA;
    case BlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendDestColor: return GL_DST_COLOR;
    case BlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case BlendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// BlendOpAdd and any unlisted value both give GL_FUNC_ADD.
GLenum GlBlendOp(std::uint32_t op)
{
    switch (op) {
    case BlendOpSubtract: return GL_FUNC_SUBTRACT;
    case BlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOpMin: return GL_MIN;
    case BlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// PrimTriangleList falls through to the default, as does any unknown type.
GLenum GlPrimitive(PrimitiveType type)
{
    switch (type) {
    case PrimPointList: return GL_POINTS;
    case PrimLineList: return GL_LINES;
    case PrimLineStrip: return GL_LINE_STRIP;
    case PrimTriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimTriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Vertices (or indices) a primitive count needs; 0 for an unknown type.
std::uint32_t ElementCount(PrimitiveType type, std::uint32_t primitives)
{
    if (primitives == 0) return 0;
    switch (type) {
    case PrimPointList: return primitives;
    case PrimLineList: return primitives * 2;
    // Consecutive lines in a strip share endpoints, so 3 lines need 4 vertices.
    case PrimLineStrip: return primitives + 1;
    case PrimTriangleList: return primitives * 3;
    case PrimTriangleStrip:
    // Each triangle after the first adds one vertex, so 4 triangles need 6.
    case PrimTriangleFan: return primitives + 2;
    default: return 0;
    }
}

// Unpacks a 0xAARRGGBB word into red, green, blue and alpha floats in 0..1; for example,
// 0x80FF0000 gives (1, 0, 0, 0.502).
void ColorToFloats(Color c, float out[4])
{
    out[0] = ((c >> 16) & 0xff) / 255.0f;
    out[1] = ((c >> 8) & 0xff) / 255.0f;
    out[2] = (c & 0xff) / 255.0f;
    out[3] = ((c >> 24) & 0xff) / 255.0f;
}

// Normals go through the inverse transpose of the upper 3×3.
void NormalMatrix(const Matrix& m, float out[9])
{
    const auto& a = m.m;
    // These are the cofactors of the first row, each a 2×2 minor of rows 1 and 2; they also expand
    // the determinant below.
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // A near-zero determinant has no usable inverse, so the plain upper 3×3 is copied out instead
    // of dividing by it.
    if (std::fabs(det) < 1e-20f) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) out[r * 3 + c] = a[r][c];
        return;
    }
    const float k = 1.0f / det;
    // The cofactor matrix divided by the determinant is the inverse transpose.
    out[0] = c00 * k;
    out[1] = c01 * k;
    out[2] = c02 * k;
    out[3] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
    out[4] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
    out[5] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
    out[6] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
    out[7] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
    out[8] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
}

bool CompileShader(GLuint shader, const std::string& source, std::string* errors)
{
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        // Asking for one byte less than the buffer keeps the zero terminator from the initialiser;
        // longer logs are cut off.
        glGetShaderInfoLog(shader, sizeof(log) - 1, nullptr, log);
        LOG_PLATFORM_ERROR("glCompileShader", log);
        // errors is optional; the log always goes to the platform log.
        if (errors) *errors = log;
    }
    return ok != 0;
}

}  // namespace plat
