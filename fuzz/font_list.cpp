// fonts.dat: the font list, its lines naming a font whose metrics are
// there ("a") or not.
#include <cstdint>
#include <string_view>

#include "FuzzScratch.h"
#include "core/CPManagedObject.h"
#include "ui/CPFontManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InScratchFolder scratch;
    static const bool written = [] {
        std::filesystem::create_directories("Data/Fonts");
        FILE* f = std::fopen("Data/Fonts/a.fnt", "wb");
        if (!f) return false;
        std::fputs("width\t256\nheight\t128\nx\t16\ny\t16\na\t10\nspace\t4\n", f);
        std::fclose(f);
        return true;
    }();
    (void)written;
    {
        CPFontManager fonts;
        fonts.ReadFontList(std::string_view(reinterpret_cast<const char*>(data), size));
        fonts.GetTextWidth("a", "a a");
    }
    CPManagedObject::CollectGarbage();
    return 0;
}
