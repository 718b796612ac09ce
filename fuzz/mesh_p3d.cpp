// The physics (.p3d) mesh reader on arbitrary bytes, through the model loader as a
// description naming the file would reach it. No renderer: parts stay
// unbaked, which leaves every read of the file as it is.
#include <cstdint>

#include "FuzzScratch.h"
#include "core/CPManagedObject.h"
#include "game/CPGameObject.h"
#include "scene/CPModelLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InScratchFolder scratch;
    static const bool described = [] {
        std::filesystem::create_directories("Data/Meshes");
        const char text[] = "mesh = m.p3d\nsprite = s, 0, 0, 1, 1, child\nlight = l, child, 0, 0, 0, 1, 1, 1, 1, 0.1, 5\n"
                            "[child]\nvertexeffect = fade 1;anim 2,2,4\n";
        fuzz::WriteInput("Data/Meshes/m.rdf", reinterpret_cast<const std::uint8_t*>(text), sizeof text - 1);
        return true;
    }();
    (void)described;
    fuzz::WriteInput("Data/Meshes/m.p3d", data, size);
    CPModelLoader loader;
    {
        CPPtr<CPGameObject> model;
        loader.LoadModel(model, "m.rdf", 20);
    }
    CPManagedObject::CollectGarbage();
    return 0;
}
