/*
 * Reads an effect text into an EffectSource: texture parameter names, GLSL programs, and
 * techniques whose passes list state assignments. The Lexer produces identifiers, numbers and
 * one-character punctuation with line numbers, keeps one token of lookahead, and can hand back a
 * brace block as raw GLSL. The Parser walks the grammar top-down and looks up state names
 * case-insensitively in constant tables that give each name's kind, device state, value type,
 * value names and index range. It stops at the first error, reported as name(line): text.
 * ParseEffect empties the output on failure, and EffectStateNames lists the accepted names.
 */
#include "platform/codec/EffectParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <span>

namespace plat {

namespace {

// --- The states and their values ------------------------------------------------

struct NamedValue {
    // The spelling accepted in the text, matched without regard to case.
    const char* name;
    // What the name stands for; it is stored in the assignment.
    std::uint32_t value;
};

// Chooses which branch of Value reads the right-hand side of an assignment.
enum class ValueType { Bool, Uint, Float, Color, Float4, Enum, Flags, TextureRef, Program };

struct StateInfo {
    const char* name;
    EffectStateKind kind;
    // For the Render, Stage and Sampler kinds, this is the device state's number, which the
    // static_asserts below tie to the entry's position. It is 0 for the other kinds.
    int state;
    ValueType type;
    // Names usable as values for the Enum and Flags types; other types carry none.
    const NamedValue* values;
    std::size_t valueCount;
    std::uint32_t indexCount;  // 0: written without an index
};

// Name tables for Enum and Flags states. A plain number is accepted as well and is not checked
// against the table.
constexpr NamedValue kCompare[] = {{"Never", CmpNever},     {"Less", CmpLess},
                                   {"Equal", CmpEqual},     {"LessEqual", CmpLessEqual},
                                   {"Greater", CmpGreater}, {"NotEqual", CmpNotEqual},
                                   {"GreaterEqual", CmpGreaterEqual}, {"Always", CmpAlways}};
constexpr NamedValue kCull[] = {{"None", CullNone}, {"CW", CullCW}, {"CCW", CullCCW}};
constexpr NamedValue kFill[] = {{"Point", FillPoint}, {"Wireframe", FillWireframe}, {"Solid", FillSolid}};
constexpr NamedValue kShade[] = {{"Flat", 1}, {"Gouraud", 2}, {"Phong", 3}};
constexpr NamedValue kBlend[] = {{"Zero", BlendZero},
                                 {"One", BlendOne},
                                 {"SrcColor", BlendSrcColor},
                                 {"InvSrcColor", BlendInvSrcColor},
                                 {"SrcAlpha", BlendSrcAlpha},
                                 {"InvSrcAlpha", BlendInvSrcAlpha},
                                 {"DestAlpha", BlendDestAlpha},
                                 {"InvDestAlpha", BlendInvDestAlpha},
                                 {"DestColor", BlendDestColor},
                                 {"InvDestColor", BlendInvDestColor},
                                 {"SrcAlphaSat", BlendSrcAlphaSat}};
constexpr NamedValue kBlendOp[] = {{"Add", BlendOpAdd}, {"Subtract", BlendOpSubtract},
                                   {"RevSubtract", BlendOpRevSubtract}, {"Min", BlendOpMin}, {"Max", BlendOpMax}};
constexpr NamedValue kMaterialSource[] = {{"Material", McsMaterial}, {"Color1", McsColor1}, {"Color2", McsColor2}};
constexpr NamedValue kColorWrite[] = {
    {"Red", ColorWriteRed}, {"Green", ColorWriteGreen}, {"Blue", ColorWriteBlue}, {"Alpha", ColorWriteAlpha}};
constexpr NamedValue kTextureOp[] = {{"Disable", TopDisable},
                                     {"SelectArg1", TopSelectArg1},
                                     {"SelectArg2", TopSelectArg2},
                                     {"Modulate", TopModulate},
                                     {"Modulate2x", TopModulate2x},
                                     {"Modulate4x", TopModulate4x},
                                     {"Add", TopAdd},
                                     {"AddSigned", TopAddSigned},
                                     {"AddSigned2x", TopAddSigned2x},
                                     {"Subtract", TopSubtract},
                                     {"AddSmooth", TopAddSmooth},
                                     {"BlendDiffuseAlpha", TopBlendDiffuseAlpha},
                                     {"BlendTextureAlpha", TopBlendTextureAlpha},
                                     {"BlendFactorAlpha", TopBlendFactorAlpha},
                                     {"BlendTextureAlphaPM", TopBlendTextureAlphaPM},
                                     {"BlendCurrentAlpha", TopBlendCurrentAlpha}};
constexpr NamedValue kTextureArg[] = {{"Diffuse", TaDiffuse},       {"Current", TaCurrent},
                                      {"Texture", TaTexture},       {"TFactor", TaTFactor},
                                      {"Specular", TaSpecular},     {"Complement", TaComplement},
                                      {"AlphaReplicate", TaAlphaReplicate}};
constexpr NamedValue kAddress[] = {
    {"Wrap", AddressWrap}, {"Mirror", AddressMirror}, {"Clamp", AddressClamp}, {"Border", AddressBorder}};
constexpr NamedValue kFilter[] = {
    {"None", FilterNone}, {"Point", FilterPoint}, {"Linear", FilterLinear}, {"Anisotropic", FilterAnisotropic}};

// Expands to the values pointer and count fields of a StateInfo.
#define VALUES(table) table, std::size(table)
#define NO_VALUES nullptr, 0

using K = EffectStateKind;
using V = ValueType;
using RS = RenderState;
using SS = StageState;
using SA = SamplerState;

// Every render state of the device, in its order.
constexpr StateInfo kRenderStates[] = {
    {"ZEnable", K::Render, int(RS::ZEnable), V::Bool, NO_VALUES, 0},
    {"ZWriteEnable", K::Render, int(RS::ZWriteEnable), V::Bool, NO_VALUES, 0},
    {"ZFunc", K::Render, int(RS::ZFunc), V::Enum, VALUES(kCompare), 0},
    {"CullMode", K::Render, int(RS::CullMode), V::Enum, VALUES(kCull), 0},
    {"FillMode", K::Render, int(RS::FillMode), V::Enum, VALUES(kFill), 0},
    {"Lighting", K::Render, int(RS::Lighting), V::Bool, NO_VALUES, 0},
    {"Ambient", K::Render, int(RS::Ambient), V::Color, NO_VALUES, 0},
    {"AlphaBlendEnable", K::Render, int(RS::AlphaBlendEnable), V::Bool, NO_VALUES, 0},
    {"SrcBlend", K::Render, int(RS::SrcBlend), V::Enum, VALUES(kBlend), 0},
    {"DestBlend", K::Render, int(RS::DestBlend), V::Enum, VALUES(kBlend), 0},
    {"BlendOp", K::Render, int(RS::BlendOp), V::Enum, VALUES(kBlendOp), 0},
    {"AlphaTestEnable", K::Render, int(RS::AlphaTestEnable), V::Bool, NO_VALUES, 0},
    {"AlphaRef", K::Render, int(RS::AlphaRef), V::Uint, NO_VALUES, 0},
    {"AlphaFunc", K::Render, int(RS::AlphaFunc), V::Enum, VALUES(kCompare), 0},
    {"SpecularEnable", K::Render, int(RS::SpecularEnable), V::Bool, NO_VALUES, 0},
    {"LocalViewer", K::Render, int(RS::LocalViewer), V::Bool, NO_VALUES, 0},
    {"NormalizeNormals", K::Render, int(RS::NormalizeNormals), V::Bool, NO_VALUES, 0},
    {"ColorVertex", K::Render, int(RS::ColorVertex), V::Bool, NO_VALUES, 0},
    {"DiffuseMaterialSource", K::Render, int(RS::DiffuseMaterialSource), V::Enum, VALUES(kMaterialSource), 0},
    {"SpecularMaterialSource", K::Render, int(RS::SpecularMaterialSource), V::Enum, VALUES(kMaterialSource), 0},
    {"AmbientMaterialSource", K::Render, int(RS::AmbientMaterialSource), V::Enum, VALUES(kMaterialSource), 0},
    {"EmissiveMaterialSource", K::Render, int(RS::EmissiveMaterialSource), V::Enum, VALUES(kMaterialSource), 0},
    {"DepthBias", K::Render, int(RS::DepthBias), V::Float, NO_VALUES, 0},
    {"SlopeScaleDepthBias", K::Render, int(RS::SlopeScaleDepthBias), V::Float, NO_VALUES, 0},
    {"TextureFactor", K::Render, int(RS::TextureFactor), V::Color, NO_VALUES, 0},
    {"ColorWriteEnable", K::Render, int(RS::ColorWriteEnable), V::Flags, VALUES(kColorWrite), 0},
    {"DitherEnable", K::Render, int(RS::DitherEnable), V::Bool, NO_VALUES, 0},
    {"Clipping", K::Render, int(RS::Clipping), V::Bool, NO_VALUES, 0},
    {"ShadeMode", K::Render, int(RS::ShadeMode), V::Enum, VALUES(kShade), 0},
    {"LastPixel", K::Render, int(RS::LastPixel), V::Bool, NO_VALUES, 0},
    {"FogEnable", K::Render, int(RS::FogEnable), V::Bool, NO_VALUES, 0},
};

// Stage, sampler and texture states take an index below this, written as in ColorOp[0].
constexpr std::uint32_t kStages = kMaxTextureStages;

// Every texture-stage and sampler state, in the device's order.
constexpr StateInfo kStageStates[] = {
    {"ColorOp", K::Stage, int(SS::ColorOp), V::Enum, VALUES(kTextureOp), kStages},
    {"ColorArg1", K::Stage, int(SS::ColorArg1), V::Flags, VALUES(kTextureArg), kStages},
    {"ColorArg2", K::Stage, int(SS::ColorArg2), V::Flags, VALUES(kTextureArg), kStages},
    {"AlphaOp", K::Stage, int(SS::AlphaOp), V::Enum, VALUES(kTextureOp), kStages},
    {"AlphaArg1", K::Stage, int(SS::AlphaArg1), V::Flags, VALUES(kTextureArg), kStages},
    {"AlphaArg2", K::Stage, int(SS::AlphaArg2), V::Flags, VALUES(kTextureArg), kStages},
    {"TexCoordIndex", K::Stage, int(SS::TexCoordIndex), V::Uint, NO_VALUES, kStages},
};

// Sampler states share the stage index range but are applied with the Sampler kind.
constexpr StateInfo kSamplerStates[] = {
    {"AddressU", K::Sampler, int(SA::AddressU), V::Enum, VALUES(kAddress), kStages},
    {"AddressV", K::Sampler, int(SA::AddressV), V::Enum, VALUES(kAddress), kStages},
    {"BorderColor", K::Sampler, int(SA::BorderColor), V::Color, NO_VALUES, kStages},
    {"MagFilter", K::Sampler, int(SA::MagFilter), V::Enum, VALUES(kFilter), kStages},
    {"MinFilter", K::Sampler, int(SA::MinFilter), V::Enum, VALUES(kFilter), kStages},
    {"MipFilter", K::Sampler, int(SA::MipFilter), V::Enum, VALUES(kFilter), kStages},
    {"MaxMipLevel", K::Sampler, int(SA::MaxMipLevel), V::Uint, NO_VALUES, kStages},
    {"MaxAnisotropy", K::Sampler, int(SA::MaxAnisotropy), V::Uint, NO_VALUES, kStages},
};

// States that are not device states: the kind says what to set, and state stays 0. LightEnable is
// indexed by light, the material colours take four numbers, and the shader states name a program.
constexpr StateInfo kOtherStates[] = {
    {"Texture", K::Texture, 0, V::TextureRef, NO_VALUES, kStages},
    {"LightEnable", K::LightEnable, 0, V::Bool, NO_VALUES, kMaxActiveLights},
    {"MaterialDiffuse", K::MaterialDiffuse, 0, V::Float4, NO_VALUES, 0},
    {"MaterialAmbient", K::MaterialAmbient, 0, V::Float4, NO_VALUES, 0},
    {"MaterialSpecular", K::MaterialSpecular, 0, V::Float4, NO_VALUES, 0},
    {"MaterialEmissive", K::MaterialEmissive, 0, V::Float4, NO_VALUES, 0},
    {"MaterialPower", K::MaterialPower, 0, V::Float, NO_VALUES, 0},
    {"VertexShader", K::VertexProgram, 0, V::Program, NO_VALUES, 0},
    {"PixelShader", K::PixelProgram, 0, V::Program, NO_VALUES, 0},
};
#undef VALUES
#undef NO_VALUES

// True only when entry i holds state i, so that a table position equals the device enum value.
template <std::size_t N>
constexpr bool InDeviceOrder(const StateInfo (&table)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (table[i].state != static_cast<int>(i)) return false;
    return true;
}
// Adding or moving a device state without the matching table entry stops the build here.
static_assert(std::size(kRenderStates) == std::size_t(RS::Count) && InDeviceOrder(kRenderStates));
static_assert(std::size(kStageStates) == std::size_t(SS::Count) && InDeviceOrder(kStageStates));
static_assert(std::size(kSamplerStates) == std::size_t(SA::Count) && InDeviceOrder(kSamplerStates));

// Folds case for ASCII letters only; other bytes must match exactly.
bool IEquals(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Visits the render, stage, sampler and other tables in that order, which is the order FindState
// and EffectStateNames see.
template <class F>
void ForEachState(F&& f)
{
    using Table = std::span<const StateInfo>;
    for (Table table : {Table(kRenderStates), Table(kStageStates), Table(kSamplerStates), Table(kOtherStates)})
        for (const StateInfo& s : table) f(s);
}

// A linear scan: the first entry in visiting order wins, and an unknown name gives nullptr.
const StateInfo* FindState(std::string_view name)
{
    const StateInfo* found = nullptr;
    ForEachState([&](const StateInfo& s) {
        if (!found && IEquals(s.name, name)) found = &s;
    });
    return found;
}

// --- Lexer --------------------------------------------------------------------------

enum class Tok { End, Ident, Number, Punct, Bad };

// A token's text points into the source text, so it is valid only while that text is. A Bad
// token's text is the message to report instead.
struct Token {
    Tok kind = Tok::End;
    std::string_view text;
    // The line where the token starts, counted from 1.
    int line = 1;
};

// Identifiers are ASCII letters and underscores, then digits too. Any other byte that starts no
// number is one-character punctuation.
bool IsIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsIdentChar(char c)
{
    return IsIdentStart(c) || IsDigit(c);
}

// Hands out tokens one at a time with one token of lookahead: Peek scans ahead, and Next returns
// the held token before scanning again.
class Lexer {
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    Token Next()
    {
        if (m_hasPeek) {
            m_hasPeek = false;
            return m_peek;
        }
        return Scan();
    }
    // The reference shows the held token, whose contents change when the next token is scanned
    // into it.
    const Token& Peek()
    {
        if (!m_hasPeek) {
            m_peek = Scan();
            m_hasPeek = true;
        }
        return m_peek;
    }

    // The text up to the brace that closes the one just read, which is
    // consumed. False at the end of the file.
    bool RawBlock(std::string& out)
    {
        // Reads from the scan position, so it must be called with no token held by Peek. The '{'
        // has already been consumed, which is why depth starts at 1.
        const std::size_t start = m_pos;
        int depth = 1;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') ++m_line;
            // Comments are skipped for brace counting but stay in the returned text, so a brace
            // inside a comment does not end the block.
            if (c == '/' && m_pos + 1 < m_text.size() && (m_text[m_pos + 1] == '/' || m_text[m_pos + 1] == '*')) {
                if (!SkipComment()) return false;
                continue;
            }
            ++m_pos;
            if (c == '{') ++depth;
            if (c == '}' && --depth == 0) {
                // m_pos is just past the closing brace; subtracting 1 leaves the brace out of the
                // text.
                out.assign(m_text.substr(start, m_pos - 1 - start));
                return true;
            }
        }
        return false;
    }

    int Line() const { return m_line; }

private:
    // At "//" or "/*": skips the comment; false for one never closed.
    bool SkipComment()
    {
        // A line comment stops at its newline, so the caller counts that line.
        if (m_text[m_pos + 1] == '/') {
            while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
            return true;
        }
        m_pos += 2;
        // Lines inside a block comment still count, so later tokens report the right line.
        while (m_pos + 1 < m_text.size() && !(m_text[m_pos] == '*' && m_text[m_pos + 1] == '/')) {
            if (m_text[m_pos] == '\n') ++m_line;
            ++m_pos;
        }
        // For an unclosed comment, the rest of the text is consumed so that nothing more is
        // scanned from it.
        if (m_pos + 1 >= m_text.size()) {
            m_pos = m_text.size();
            return false;
        }
        m_pos += 2;
        return true;
    }

    Token Scan()
    {
        // Whitespace and comments may alternate any number of times before a token.
        for (;;) {
            while (m_pos < m_text.size() &&
                   (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' || m_text[m_pos] == '\n')) {
                if (m_text[m_pos] == '\n') ++m_line;
                ++m_pos;
            }
            if (m_pos + 1 < m_text.size() && m_text[m_pos] == '/' &&
                (m_text[m_pos + 1] == '/' || m_text[m_pos + 1] == '*')) {
                // An unclosed comment is reported at the line where it opened, not at the end of
                // the file.
                const int line = m_line;
                if (!SkipComment()) return {Tok::Bad, "a comment that is never closed", line};
                continue;
            }
            break;
        }
        Token t;
        t.line = m_line;
        // At the end of the text, the default End token is returned with the current line.
        if (m_pos >= m_text.size()) return t;
        const std::size_t start = m_pos;
        const char c = m_text[m_pos];
        const char next = m_pos + 1 < m_text.size() ? m_text[m_pos + 1] : '\0';
        if (IsIdentStart(c)) {
            while (m_pos < m_text.size() && IsIdentChar(m_text[m_pos])) ++m_pos;
            t.kind = Tok::Ident;
        } else if (IsDigit(c) || ((c == '-' || c == '.') && (IsDigit(next) || next == '.'))) {
            ++m_pos;
            while (m_pos < m_text.size()) {
                const char d = m_text[m_pos];
                const char before = m_text[m_pos - 1];
                // A sign right after e or E belongs to the number, so 1e-3 is one token. In text
                // starting 0x it does not, so 0x1e+2 ends before the '+'.
                const bool exponentSign = (d == '+' || d == '-') && (before == 'e' || before == 'E') &&
                                          !(m_pos - start >= 2 && (m_text[start + 1] == 'x' || m_text[start + 1] == 'X'));
                // Letters and digits are taken greedily, so 12abc is one Number token, which the
                // number parsers then refuse.
                if (!IsIdentChar(d) && d != '.' && !exponentSign) break;
                ++m_pos;
            }
            t.kind = Tok::Number;
        } else {
            // Any other character is punctuation of exactly one character, which the Parser's
            // text[0] checks rely on.
            ++m_pos;
            t.kind = Tok::Punct;
        }
        t.text = m_text.substr(start, m_pos - start);
        return t;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    Token m_peek;
    bool m_hasPeek = false;
};

// --- Numbers ------------------------------------------------------------------------

bool ParseUint(std::string_view s, std::uint32_t& out)
{
    // A 0x or 0X prefix followed by at least one more character selects base 16. 0x alone stays
    // base 10 and fails, since only its 0 is read.
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out, base);
    // The whole text must be read, so a sign, trailing characters or a value over 32 bits fail.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseFloat(std::string_view s, float& out)
{
    // One trailing f is allowed, as in 1.5f.
    if (!s.empty() && (s.back() == 'f' || s.back() == 'F')) s.remove_suffix(1);
    if (s.empty()) return false;
    // Hex floats are refused outright.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // Text that over- or underflows makes from_chars report an error, and the result must also be
    // finite.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

std::uint32_t ColorFromFloats(const ColorValue& c)
{
    // Each channel is clamped to 0–1, scaled by 255 and rounded: 0.5 gives 127.5, which rounds to
    // 128.
    auto b = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return ColorArgb(b(c.a), b(c.r), b(c.g), b(c.b));
}

// --- Parser -------------------------------------------------------------------------

class Parser {
public:
    // The output and the error are referred to, not copied, and are written as parsing goes.
    Parser(std::string_view text, std::string_view name, EffectSource& out, std::string& error)
        : m_lex(text), m_name(name), m_out(out), m_error(error)
    {
    }

    // The top-level loop accepts declarations and techniques in any order. A texture or program
    // must still be declared before a pass names it, because lookups only see what has been read
    // so far.
    bool Effect()
    {
        for (;;) {
            const Token t = m_lex.Next();
            if (t.kind == Tok::End) break;
            if (t.kind == Tok::Ident && IEquals(t.text, "texture")) {
                if (!TextureDeclaration()) return false;
            } else if (t.kind == Tok::Ident && (IEquals(t.text, "vertexshader") || IEquals(t.text, "pixelshader"))) {
                if (!ProgramDeclaration(IEquals(t.text, "vertexshader"))) return false;
            } else if (t.kind == Tok::Ident && IEquals(t.text, "technique")) {
                if (!Technique()) return false;
            } else {
                return Expected(t, "'texture', 'vertexshader', 'pixelshader' or 'technique'");
            }
        }
        // An effect with no technique fails, reported at the line where the text ended.
        if (m_out.techniques.empty()) return Fail(m_lex.Line(), "expected a technique");
        return true;
    }

private:
    bool Fail(int line, const std::string& what)
    {
        // Always returns false, so callers can return its result directly.
        m_error = std::string(m_name) + "(" + std::to_string(line) + "): " + what;
        return false;
    }

    static std::string Describe(const Token& t)
    {
        if (t.kind == Tok::End) return "the end of the file";
        if (t.kind == Tok::Bad) return std::string(t.text);
        std::string s = "'";
        // At most 32 characters are quoted, and anything outside printable ASCII is shown as '?'.
        for (char c : t.text.substr(0, 32)) s += (c >= 32 && c < 127) ? c : '?';
        return s + (t.text.size() > 32 ? "...'" : "'");
    }

    bool Expected(const Token& t, const std::string& what) { return Fail(t.line, "expected " + what + ", found " + Describe(t)); }

    bool Expect(char c)
    {
        const Token t = m_lex.Next();
        // The token is consumed even when it does not match.
        if (t.kind == Tok::Punct && t.text[0] == c) return true;
        return Expected(t, std::string("'") + c + "'");
    }

    bool IsPunct(const Token& t, char c) const { return t.kind == Tok::Punct && t.text[0] == c; }

    bool Name(Token& t, const char* what)
    {
        // Consumes the next token and fails unless it is an identifier, naming what was expected.
        t = m_lex.Next();
        if (t.kind == Tok::Ident) return true;
        return Expected(t, what);
    }

    bool TextureDeclaration()
    {
        Token name;
        if (!Name(name, "a texture parameter name")) return false;
        for (const std::string& existing : m_out.textures)
            if (existing == name.text) return Fail(name.line, "texture parameter '" + existing + "' declared twice");
        // A name equal to an earlier one, compared with case, was refused just above; the stored
        // name is a copy of the token's text.
        m_out.textures.emplace_back(name.text);
        return Expect(';');
    }

    // "glsl { ... }" after its keyword was read.
    bool GlslBlock(bool vertex, std::string name, int line, int& index)
    {
        if (!Expect('{')) return false;
        EffectProgramSource p;
        p.name = std::move(name);
        p.vertex = vertex;
        // The line of the opening brace, where the raw GLSL text begins.
        p.line = m_lex.Line();
        // An unclosed block is reported at the line of the glsl keyword passed in.
        if (!m_lex.RawBlock(p.glsl)) return Fail(line, "expected '}' closing the glsl block");
        // The program's position in m_out.programs is handed back. Inline blocks from a pass also
        // come through here, with an empty name.
        index = static_cast<int>(m_out.programs.size());
        m_out.programs.push_back(std::move(p));
        return true;
    }

    bool ProgramDeclaration(bool vertex)
    {
        Token name;
        if (!Name(name, vertex ? "a vertex program name" : "a pixel program name")) return false;
        // Names must be unique across vertex and pixel programs together.
        for (const auto& p : m_out.programs)
            if (p.name == name.text) return Fail(name.line, "program '" + p.name + "' declared twice");
        if (!Expect('=')) return false;
        const Token g = m_lex.Next();
        if (g.kind != Tok::Ident || !IEquals(g.text, "glsl")) return Expected(g, "'glsl'");
        int index = -1;
        if (!GlslBlock(vertex, std::string(name.text), g.line, index)) return false;
        return Expect(';');
    }

    bool Technique()
    {
        EffectTechnique technique;
        // The technique name is optional and is read only when the next token is an identifier.
        if (m_lex.Peek().kind == Tok::Ident) technique.name = std::string(m_lex.Next().text);
        if (!Expect('{')) return false;
        for (;;) {
            const Token t = m_lex.Next();
            // A technique with no passes and a pass with no assignments are both accepted.
            if (IsPunct(t, '}')) break;
            if (t.kind != Tok::Ident || !IEquals(t.text, "pass")) return Expected(t, "'pass' or '}'");
            EffectPass pass;
            if (m_lex.Peek().kind == Tok::Ident) pass.name = std::string(m_lex.Next().text);
            if (!Expect('{')) return false;
            for (;;) {
                const Token s = m_lex.Next();
                if (IsPunct(s, '}')) break;
                // Each token other than '}' inside a pass starts one assignment.
                if (!Assignment(s, pass)) return false;
            }
            technique.passes.push_back(std::move(pass));
        }
        m_out.techniques.push_back(std::move(technique));
        return true;
    }

    bool Assignment(const Token& name, EffectPass& pass)
    {
        if (name.kind != Tok::Ident) return Expected(name, "a state name or '}'");
        const StateInfo* info = FindState(name.text);
        if (!info) return Fail(name.line, "unknown state " + Describe(name));
        EffectAssignment a;
        a.kind = info->kind;
        a.state = info->state;
        a.line = name.line;
        // Indexed states need [n] with n below the table's count, for example 0 to 7 for a count
        // of 8. Unindexed states keep the assignment's default index.
        if (info->indexCount) {
            if (!Expect('[')) return false;
            const Token n = m_lex.Next();
            if (n.kind != Tok::Number || !ParseUint(n.text, a.index) || a.index >= info->indexCount)
                return Expected(n, "an index from 0 to " + std::to_string(info->indexCount - 1));
            if (!Expect(']')) return false;
        }
        if (!Expect('=')) return false;
        // Value reads the right-hand side by the state's type into the value, colour, texture or
        // program field.
        if (!Value(*info, a)) return false;
        if (!Expect(';')) return false;
        // Assignments keep their source order, repeated states included.
        pass.assignments.push_back(a);
        return true;
    }

    bool Named(const StateInfo& info, const Token& t, std::uint32_t& out)
    {
        // A plain number is taken as it is, without looking it up in the table.
        if (t.kind == Tok::Number && ParseUint(t.text, out)) return true;
        if (t.kind == Tok::Ident)
            for (std::size_t i = 0; i < info.valueCount; ++i)
                if (IEquals(info.values[i].name, t.text)) {
                    out = info.values[i].value;
                    return true;
                }
        std::string names;
        // The error lists every accepted name, for example all three cull modes.
        for (std::size_t i = 0; i < info.valueCount; ++i) names += std::string(i ? ", " : "") + info.values[i].name;
        return Expected(t, std::string("a value of ") + info.name + " (" + names + ")");
    }

    bool Float4(ColorValue& c)
    {
        const Token open = m_lex.Next();
        if (!IsPunct(open, '{')) return Expected(open, "'{' opening four numbers");
        // The fourth number defaults to 1, so {1, 0, 0} reads as (1, 0, 0, 1).
        float v[4] = {0, 0, 0, 1};
        for (int i = 0; i < 4; ++i) {
            const Token n = m_lex.Next();
            if (n.kind != Tok::Number || !ParseFloat(n.text, v[i])) return Expected(n, "a number");
            const Token sep = m_lex.Next();
            // A closing brace after the third number ends the list early. Before that a comma is
            // required, and after the fourth number a closing brace is.
            if (IsPunct(sep, '}') && i >= 2) break;
            if (i == 3 ? !IsPunct(sep, '}') : !IsPunct(sep, ',')) return Expected(sep, i == 3 ? "'}'" : "','");
        }
        c = {v[0], v[1], v[2], v[3]};
        return true;
    }

    bool Value(const StateInfo& info, EffectAssignment& a)
    {
        switch (info.type) {
        case V::Bool: {
            const Token t = m_lex.Next();
            if (t.kind == Tok::Ident && (IEquals(t.text, "true") || IEquals(t.text, "false"))) {
                a.value = IEquals(t.text, "true") ? 1 : 0;
                return true;
            }
            // The numbers 0 and 1 also pass as booleans; 2 or more does not.
            if (t.kind == Tok::Number && ParseUint(t.text, a.value) && a.value <= 1) return true;
            return Expected(t, "true or false");
        }
        case V::Uint: {
            const Token t = m_lex.Next();
            if (t.kind == Tok::Number && ParseUint(t.text, a.value)) return true;
            return Expected(t, "a whole number");
        }
        case V::Float: {
            const Token t = m_lex.Next();
            float f = 0;
            if (t.kind == Tok::Number && ParseFloat(t.text, f)) {
                // The float's bit pattern is stored in the 32-bit value.
                a.value = FloatBits(f);
                return true;
            }
            return Expected(t, "a number");
        }
        case V::Color: {
            // A brace starts four floats, packed into 0xAARRGGBB. Otherwise a whole number is
            // taken as the packed colour itself, such as 0xFF808080.
            if (IsPunct(m_lex.Peek(), '{')) {
                ColorValue c;
                if (!Float4(c)) return false;
                a.value = ColorFromFloats(c);
                return true;
            }
            const Token t = m_lex.Next();
            if (t.kind == Tok::Number && ParseUint(t.text, a.value)) return true;
            return Expected(t, "a colour (0xAARRGGBB or {r, g, b, a})");
        }
        case V::Float4: return Float4(a.color);
        case V::Enum: return Named(info, m_lex.Next(), a.value);
        // Names joined by '|' are ORed together, as in Red | Green | Blue.
        case V::Flags: {
            a.value = 0;
            for (;;) {
                std::uint32_t v = 0;
                if (!Named(info, m_lex.Next(), v)) return false;
                a.value |= v;
                if (!IsPunct(m_lex.Peek(), '|')) return true;
                m_lex.Next();
            }
        }
        case V::TextureRef: {
            const Token t = m_lex.Next();
            // null leaves the assignment's texture field at its default.
            if (t.kind == Tok::Ident && IEquals(t.text, "null")) return true;
            // Both <name> and (name) are accepted, and the closing sign must match the one that
            // opened.
            if (!IsPunct(t, '<') && !IsPunct(t, '(')) return Expected(t, "<texture parameter> or null");
            Token name;
            if (!Name(name, "a texture parameter name")) return false;
            const auto found = std::find(m_out.textures.begin(), m_out.textures.end(), name.text);
            if (found == m_out.textures.end())
                return Fail(name.line, "expected a declared texture parameter, found " + Describe(name));
            // The texture is stored as its position in declaration order.
            a.texture = static_cast<int>(found - m_out.textures.begin());
            return Expect(IsPunct(t, '<') ? '>' : ')');
        }
        case V::Program: {
            const bool vertex = info.kind == K::VertexProgram;
            const Token t = m_lex.Next();
            if (t.kind == Tok::Ident && IEquals(t.text, "null")) return true;
            // An inline block becomes an unnamed program, stored as vertex or pixel according to
            // the state it is assigned to.
            if (t.kind == Tok::Ident && IEquals(t.text, "glsl")) return GlslBlock(vertex, {}, t.line, a.program);
            // A named program matches only one of the same stage: a pixel program named in
            // VertexShader is refused, and unnamed inline programs can never be found by name.
            if (t.kind == Tok::Ident)
                for (std::size_t i = 0; i < m_out.programs.size(); ++i)
                    if (!m_out.programs[i].name.empty() && m_out.programs[i].name == t.text &&
                        m_out.programs[i].vertex == vertex) {
                        a.program = static_cast<int>(i);
                        return true;
                    }
            return Expected(t, std::string("a ") + (vertex ? "vertex" : "pixel") +
                                   " program declared above, glsl { ... } or null");
        }
        }
        // Reached only for a type the switch does not list.
        return false;
    }

    Lexer m_lex;
    std::string_view m_name;
    // Filled in place; its textures and programs lists also serve as the lookup tables for later
    // references.
    EffectSource& m_out;
    std::string& m_error;
};

}  // namespace

bool ParseEffect(std::string_view text, std::string_view sourceName, EffectSource& out, std::string& error)
{
    // Both outputs start empty, so nothing from an earlier call is left over.
    out = EffectSource{};
    error.clear();
    Parser parser(text, sourceName, out, error);
    if (parser.Effect()) return true;
    // On failure the partly filled output is emptied again, leaving only the error message.
    out = EffectSource{};
    return false;
}

std::vector<std::string> EffectStateNames()
{
    std::vector<std::string> names;
    // Names come in table order, spelled as in the tables, without index brackets.
    ForEachState([&](const StateInfo& s) { names.emplace_back(s.name); });
    return names;
}

}  // namespace plat
