// The .rdf description parser on arbitrary text, then a whole load of it
// over a small mesh tree, so that its entries attach, its sections apply
// and its vertex effects are made.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "FuzzScratch.h"
#include "core/CPManagedObject.h"
#include "game/CPGameObject.h"
#include "scene/CPModelLoader.h"
#include "scene/ModelDescription.h"

namespace {

// crate.msh: an empty part "crate" with one empty child part "child".
void WriteMesh()
{
    std::vector<std::uint8_t> bytes;
    auto put = [&bytes](std::int32_t v) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
        bytes.insert(bytes.end(), b, b + 4);
    };
    auto node = [&](const char* name, std::int32_t children) {
        put(0);
        char field[260] = {};
        std::strncpy(field, name, sizeof field - 1);
        bytes.insert(bytes.end(), field, field + sizeof field);
        put(0);  // vertices
        put(0);  // indices
        put(0);  // boxes
        put(children);
    };
    put(1);
    put(1);
    node("crate", 1);
    node("child", 0);
    fuzz::WriteInput("Data/Meshes/crate.msh", bytes.data(), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        ModelDescription description;
        ParseModelDescription(std::string_view(reinterpret_cast<const char*>(data), size), description);
    }
    fuzz::InScratchFolder scratch;
    static const bool meshWritten = [] {
        std::filesystem::create_directories("Data/Meshes");
        WriteMesh();
        return true;
    }();
    (void)meshWritten;
    fuzz::WriteInput("Data/Meshes/f.rdf", data, size);
    CPModelLoader loader;
    {
        CPPtr<CPGameObject> model;
        loader.LoadModel(model, "f.rdf", 20);
    }
    CPManagedObject::CollectGarbage();
    return 0;
}
