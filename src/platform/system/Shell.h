#pragma once
#include <string>

namespace plat {

// Opens an http:// or https:// address in the user's browser through
// xdg-open, started directly with the address as its one argument. Any
// other text is refused. Does not wait for the browser.
bool OpenWebPage(const std::string& address);

}  // namespace plat
