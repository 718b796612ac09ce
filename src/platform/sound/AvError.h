#pragma once
#include <string>

namespace plat {

// The media libraries' text for one of their error codes.
std::string AvErrorText(int error);

}  // namespace plat
