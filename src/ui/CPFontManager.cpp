/*
 * Reads the font list, then each listed font's metrics file into an SPFont stored by name. Glyph
 * texture coordinates come from a grid 16 cells wide, with at most 160 cells. Text is measured and
 * written as one quad per byte into a text object's mesh, and '^' starts a new line. The
 * constructor makes this the global font manager, and the destructor clears that pointer only if
 * it still refers to this one.
 */
#include "ui/CPFontManager.h"

#include <utility>
#include <vector>

#include "core/CPLog.h"
#include "core/CPResult.h"
#include "core/TruncToInt.h"
#include "files/CPFileReader.h"
#include "files/CPLineReader.h"
#include "files/CPTokenizer.h"
#include "files/RecordFaults.h"
#include "files/StringUtils.h"
#include "game/CPGameObject.h"
#include "Render/CPMaterialManager.h"
#include "scene/CPRenderObject.h"

CPFontManager* g_fontManager = nullptr;

namespace {

// Metric lines beyond the 160th are not read.
constexpr int kCells = 160;  // 10 rows of 16
// Four vertices per glyph and 16-bit indices: a longer text is cut here.
constexpr std::size_t kMaxGlyphs = 65536 / 4;

}  // namespace

CPFontManager::CPFontManager()
{
    g_fontManager = this;
}

CPFontManager::~CPFontManager()
{
    m_fonts.Clear();
    // A manager made later stays global when an earlier one is destroyed.
    if (g_fontManager == this) g_fontManager = nullptr;
}

void CPFontManager::Load()
{
    CPFileReader file("Data\\Fonts\\fonts.dat", false);
    if (FAILED(file.Load())) {
        GetLog()->Write(kLogWarning, "Data\\Fonts\\fonts.dat could not be read; no text can be shown\n");
        return;
    }
    // Comparing the count before and after reading tells whether any font was added at all.
    const std::size_t before = m_fonts.Size();
    // A list whose fonts' files do not read is sound itself: those files
    // were named one by one.
    const std::size_t named = ReadFontList(file.GetText());
    if (named == 0) {
        LogNoRecords("Data\\Fonts\\fonts.dat");
    } else if (m_fonts.Size() == before) {
        GetLog()->Write(kLogWarning, "None of the %zu fonts of Data\\Fonts\\fonts.dat could be read; no text can be "
                        "shown\n", named);
    }
}

std::size_t CPFontManager::ReadFontList(std::string_view text)
{
    std::size_t named = 0;
    CPLineReader lines(text.data(), text.size());
    std::string line;
    while (lines.ReadLine(line)) {
        // Random bytes name no font, though they are tried as one.
        if (RecordFaults::IsText(line)) ++named;
        CPTokenizer tokens(line, "\t", true);
        const std::string name = NextField(tokens);
        // An empty spacing field means the default, as an absent one does.
        float spacing = 2.0f;
        ParseLeadingFloat(NextField(tokens), spacing);
        // The fields are tab-separated, in the order name, spacing, layer, extra.
        const int layer = ParseInt(NextField(tokens));
        const int extra = ParseInt(NextField(tokens));

        const std::string path = "Data\\Fonts\\" + name + ".fnt";
        CPFileReader metrics(path, false);
        if (FAILED(metrics.Load())) {
            GetLog()->Write(0, "Font %s: %s could not be read\n", NameForMessage(name).c_str(),
                            NameForMessage(path).c_str());
            continue;
        }
        RecordFaults faults(NameForMessage(path));
        // Per-line faults are reported only for a font whose header was accepted.
        if (!ReadFont(name, metrics.GetText(), spacing, layer, extra, &faults))
            GetLog()->Write(0, "Font %s: %s has no valid header\n", NameForMessage(name).c_str(),
                            NameForMessage(path).c_str());
        else
            faults.Report();
    }
    return named;
}

bool CPFontManager::ReadFont(const std::string& name, std::string_view metrics, float spacing, int layer, int extra,
                             RecordFaults* faults)
{
    CPLineReader lines(metrics.data(), metrics.size());
    static const char* const kKeywords[4] = {"width", "height", "x", "y"};
    int header[4] = {};
    std::string line;
    // The four header lines must come first, in exactly this order. A missing or misnamed line
    // rejects the font before anything is stored.
    for (int i = 0; i < 4; ++i) {
        if (!lines.ReadLine(line)) return false;
        CPTokenizer tokens(line, "\t", true);
        if (NextField(tokens) != kKeywords[i]) return false;
        const std::string value = NextField(tokens);
        header[i] = ParseInt(value);
        // A header line reads whole only when its value is a number and nothing follows it.
        if (faults) faults->Add(RecordFaults::IsNumberField(value) && NextField(tokens).empty(), line);
    }
    const float W = static_cast<float>(header[0]), H = static_cast<float>(header[1]);
    const float X = static_cast<float>(header[2]), Y = static_cast<float>(header[3]);
    // A texture without size would divide by zero below.
    if (W <= 0 || H <= 0 || W + spacing <= 0) return false;

    CPPtr<SPFont> font = new SPFont();
    font->spacing = spacing;
    font->extra = static_cast<float>(extra);
    font->lineHeight = Y;
    // cu and cv are one cell's size in texture space. For example, W = H = 256 and X = Y = 16 give
    // 0.0625, so cell 17 (column 1, row 1) starts at u = v = 0.0625.
    const float cu = X / W, cv = Y / H;
    for (int k = 0; k < kCells && lines.ReadLine(line); ++k) {
        CPTokenizer tokens(line, "\t", false);
        const std::string character = NextField(tokens);
        const std::string width = NextField(tokens);
        const float w = ParseFloat(width);
        // A line cut short lacks its width; its cell still takes its place.
        if (faults)
            faults->Add(!character.empty() && RecordFaults::IsNumberField(width) && NextField(tokens).empty(), line);
        const unsigned char ch =
            character == "space" ? ' ' : (character.empty() ? 0 : static_cast<unsigned char>(character[0]));
        SPFont::Glyph& glyph = font->glyphs[ch];
        glyph.uL = static_cast<float>(k % 16) * cu;
        glyph.vT = static_cast<float>(k / 16) * cv;
        // With w = 10, extra = 0, spacing = 2 and W = 256, the glyph spans 12/258 of the texture
        // width.
        glyph.uR = glyph.uL + (w + font->extra + spacing) / (W + spacing);
        glyph.vB = glyph.vT + cv;
        // The advance is the quad's width in pixels, so the drawn quad and its texture span cover
        // the same w + extra + spacing.
        font->advances[ch] = w + font->extra + spacing;
    }
    // A layer near the top of the range stays at its top rather than
    // overflowing past the interface's base.
    if (g_materialManager)
        font->material = g_materialManager->GetMaterial(AddSaturated(layer, 201), "interface.fx", {name + ".tga"});
    // A second font line with the same name replaces the earlier font.
    m_fonts[name] = font;
    return true;
}

SPFont* CPFontManager::FindFont(const std::string& name) const
{
    const CPPtr<SPFont>* font = m_fonts.Find(name);
    return font ? font->Get() : nullptr;
}

float CPFontManager::GetTextWidth(const std::string& fontName, std::string_view text) const
{
    const SPFont* font = FindFont(fontName);
    if (!font) return 0;
    float width = 0;
    // Each byte adds its advance minus spacing minus half of extra. For example, advance 12,
    // spacing 2 and extra 0 add 10, the same step DrawText moves the pen.
    for (unsigned char b : text) width += font->advances[b] - font->spacing - font->extra / 2;
    return width;
}

CPPtr<CPRenderObject> CPFontManager::DrawText(CPPtr<CPRenderObject>& out, const CPPtr<CPGameObject>& textObject,
                                              float x, float y, const std::string& fontName, std::string_view text,
                                              bool centred) const
{
    // out is cleared first, so every early return hands back an empty pointer.
    out = nullptr;
    if (!textObject || textObject->GetDrawableKind() != DrawableMesh) return out;
    auto* renderObject = dynamic_cast<CPRenderObject*>(textObject->GetDrawable());
    const SPFont* font = FindFont(fontName);
    if (!renderObject || !font) return out;

    // The cut counts bytes, '^' included, which keeps 4 * q within 16-bit indices.
    if (text.size() > kMaxGlyphs) text = text.substr(0, kMaxGlyphs);
    std::vector<float> lineWidths;
    if (centred) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find('^', start);
            // There is one width per '^'-separated line, so lineWidths[line] is in range for every
            // '^' below. For example, "AB^C" gives two widths, and a trailing '^' adds a final
            // width of 0.
            lineWidths.push_back(GetTextWidth(fontName, text.substr(start, end == std::string_view::npos ? end : end - start)));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }

    std::vector<CPVertex>& vertices = renderObject->GetLocalVertices();
    std::vector<std::uint16_t>& indices = renderObject->GetIndices();
    vertices.clear();
    indices.clear();
    renderObject->SetMaterial(font->material);

    std::size_t line = 0;
    // A centred line starts half its own width left of x.
    float px = centred ? x - lineWidths[0] / 2 : x;
    float py = y;
    std::uint32_t q = 0;
    // Successive quads overlap by step. With advance 12, spacing 2 and extra 0, the pen moves 10
    // per glyph.
    const float step = font->spacing + font->extra / 2;
    for (unsigned char b : text) {
        if (b == '^') {
            py += font->lineHeight;
            ++line;
            px = centred ? x - lineWidths[line] / 2 : x;
            continue;
        }
        const SPFont::Glyph& g = font->glyphs[b];
        const float advance = font->advances[b];
        auto vertex = [](float vx, float vy, float u, float v) {
            CPVertex out{};
            out.position = {vx, vy, 0};
            out.diffuse = 0xFFFFFFFF;
            out.specular = 0xFFFFFFFF;
            out.tu = u;
            out.tv = v;
            return out;
        };
        vertices.push_back(vertex(px, py, g.uL, g.vT));
        vertices.push_back(vertex(px + advance, py, g.uR, g.vT));
        // Every quad is one lineHeight tall, the font header's y value.
        vertices.push_back(vertex(px + advance, py + font->lineHeight, g.uR, g.vB));
        vertices.push_back(vertex(px, py + font->lineHeight, g.uL, g.vB));
        const auto base = static_cast<std::uint16_t>(4 * q);
        // Two triangles per glyph, 0-1-2 and 0-2-3, offset by four vertices for each earlier
        // glyph.
        for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint16_t>(base + i));
        ++q;
        px += advance - step;
    }
    // Only the local vertices were rewritten, so the world copies are reset from them.
    renderObject->ResetWorldVertices();
    out = renderObject;
    return out;
}
