// Actions.cfg on arbitrary bytes: whatever was read, writing it and reading
// that back gives the same bindings, and every line written reads.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Input/CNInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CNInput* const first = new CNInput();
    static CNInput* const second = new CNInput();
    first->ReadActions(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string written = first->FormatActions();
    if (second->ReadActions(written) != second->GetActionNames().size()) std::abort();
    if (second->FormatActions() != written) std::abort();
    if (second->GetActionNames() != first->GetActionNames()) std::abort();
    return 0;
}
