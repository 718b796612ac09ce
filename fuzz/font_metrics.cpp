// A font's .fnt metrics, with what of them does not read named, then a
// text measured and drawn in it.
#include <cstdint>
#include <string_view>

#include "core/CPManagedObject.h"
#include "files/RecordFaults.h"
#include "game/CPGameObject.h"
#include "scene/CPRenderObject.h"
#include "ui/CPFontManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        CPFontManager fonts;
        RecordFaults faults("f.fnt");
        if (fonts.ReadFont("f", text, 2.0f, 0, 3, &faults)) faults.Report();
        CPPtr<CPGameObject> object = new CPGameObject("text");
        object->SetDrawable(new CPRenderObject(object.Get()), DrawableMesh);
        CPPtr<CPRenderObject> out;
        fonts.DrawText(out, object, 10, 10, "f", text.substr(0, 64), true);
        fonts.GetTextWidth("f", text);
    }
    CPManagedObject::CollectGarbage();
    return 0;
}
