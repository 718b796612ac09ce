// Data\ai.dat on arbitrary bytes, with the descriptions its lines name
// looked for in a scratch Data\Ai: every kind gets a prototype whose melee
// count is 1 or 2 and whose vehicle stands at a finite place.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "AI/AI_Task.h"
#include "FuzzScratch.h"
#include "core/CPLog.h"
#include "core/CPManagedObject.h"

namespace {

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        // Every line naming a missing description would be a warning.
        setenv("VEXMOOR_LOG", "quiet", 1);
        return GetLog()->Init();
    }();
    (void)quiet;
    fuzz::InScratchFolder scratch;
    {
        CPPtr<AI_Task> task = new AI_Task();
        task->ReadAIData(std::string_view(reinterpret_cast<const char*>(data), size));
        if (task->prototypes.Size() != task->typeDescs.Size()) std::abort();
        task->typeDescs.ForEach([&](const std::string& kind, const AI_TypeDesc& type) {
            if (type.meleeCount < 1 || type.meleeCount > 2) std::abort();
            const CPPtr<AI_Entity>* prototype = task->prototypes.Find(kind);
            if (!prototype || !*prototype || !(*prototype)->vehicle) std::abort();
            const AI_Entity& p = **prototype;
            if (p.meleeCount != type.meleeCount) std::abort();
            if (!Finite(p.vehicle->GetPosition()) || !Finite(p.vehicle->GetForward())) std::abort();
            if (Vector3::Length(p.baseDirection) > 1.0001) std::abort();
        });
    }
    CPManagedObject::CollectGarbage();
    return 0;
}
