/*
 * Builds a bound binding; keyCode is declared first, so it is looked up before keyName_ is moved
 * from.
 */
#include "Input/InputBinding.h"

#include <utility>

#include "Input/KeyNameTable.h"

InputBinding::InputBinding(std::string keyName_, std::string text_)
    : keyCode(LookupKeyCode(keyName_)), keyName(std::move(keyName_)), text(std::move(text_)), bound(true)
{
}
