// The .int interface layout, with what of it does not read named, then the
// mouse over it.
#include <cstdint>
#include <string_view>

#include "core/CPManagedObject.h"
#include "files/RecordFaults.h"
#include "ui/CPInterface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        CPPtr<CPInterface> face = new CPInterface();
        RecordFaults faults("f.int");
        face->ReadLayout(std::string_view(reinterpret_cast<const char*>(data), size), 0, &faults);
        faults.Report();
        for (float p : {0.0f, 10.0f, 100.0f, 500.0f}) {
            face->OnMouseMove(p, p);
            face->OnMouseDown(0, p, p);
            face->OnMouseUp(0, p, p);
            face->OnMouseUp(1, p, p);
        }
        for (const CPPtr<CPWindow>& element : face->GetElements()) element->SetAngle(0.5f);
        face->RebuildBuffers();
    }
    CPManagedObject::CollectGarbage();
    return 0;
}
