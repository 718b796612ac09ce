#pragma once
#include <cstdint>
#include <string>

// What one key or mouse input is bound to; a plain value, copied freely.
struct InputBinding {
    InputBinding() = default;
    // Bound; the key code from the key name (0 for mouse inputs and names
    // not in the key-name table).
    InputBinding(std::string keyName, std::string text);

    std::uint8_t keyCode = 0;
    // A key-name table name, or "mlb", "mrb", "mwheel1", "mwheel2".
    std::string keyName;
    // In the action map: the name that key assignment refers to; in the
    // per-key bindings: the action name.
    std::string text;
    bool bound = false;
};
