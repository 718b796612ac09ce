#pragma once
#include <string>
#include <string_view>

#include "core/CPPtr.h"
#include "core/CPStringMap.h"
#include "ui/SPFont.h"

class CPGameObject;
class CPRenderObject;
class RecordFaults;

// Every font of Data\Fonts\fonts.dat, read once at start-up; measures texts
// and writes them as glyph quads into a text object's mesh.
class CPFontManager {
public:
    CPFontManager();
    virtual ~CPFontManager();
    CPFontManager(const CPFontManager&) = delete;
    CPFontManager& operator=(const CPFontManager&) = delete;

    // Reads fonts.dat and every font it lists; a missing file loads nothing.
    void Load();
    // The fonts.dat lines of text (Load comes here); answers how many lines
    // named a font, whether its files read or not.
    std::size_t ReadFontList(std::string_view text);
    // One font line's font from its metrics text; false when the header is
    // not the expected one (the font is then left out). The lines of a
    // font that is read and do not read whole are counted in faults, when
    // given.
    bool ReadFont(const std::string& name, std::string_view metrics, float spacing, int layer, int extra,
                  RecordFaults* faults = nullptr);

    // 0 for a font that is not loaded.
    float GetTextWidth(const std::string& fontName, std::string_view text) const;
    // Writes the text into the text object's mesh part; the render object
    // written, or empty when the object has no mesh part or the font is
    // not loaded (the object is then left as it was).
    CPPtr<CPRenderObject> DrawText(CPPtr<CPRenderObject>& out, const CPPtr<CPGameObject>& textObject, float x, float y,
                                   const std::string& fontName, std::string_view text, bool centred) const;

    SPFont* FindFont(const std::string& name) const;
    std::size_t GetFontCount() const { return m_fonts.Size(); }

private:
    CPStringMap<CPPtr<SPFont>> m_fonts{100};
};

extern CPFontManager* g_fontManager;
inline CPFontManager* GetFontManager()
{
    return g_fontManager;
}
