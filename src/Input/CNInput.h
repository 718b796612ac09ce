#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Input/InputBinding.h"
#include "core/CPResult.h"
#include "core/CPStringMap.h"
#include "core/CPTask.h"
#include "platform/input/KeyCodes.h"

class RecordFaults;

namespace plat {
class Keyboard;
class Mouse;
}  // namespace plat

// The input task: reads the keyboard and the mouse once per frame and
// turns them into the scripts' commands (key_action, key_assign, any_key),
// the cursor, and the interface's mouse events. The bindings come from
// Actions.cfg: per line the action name, the name key assignment refers to
// and the key name.
// Where the cursor's moves and the presses and releases of the left,
// right and middle buttons go (the interfaces', which sit above input);
// installed by the shell, absent in a game without interfaces.
struct MouseRouting {
    void (*move)(float x, float y) = nullptr;
    void (*down)(int button, float x, float y) = nullptr;
    void (*up)(int button, float x, float y) = nullptr;
};

class CNInput : public CPTask {
public:
    CNInput();
    ~CNInput() override;

    std::uint32_t GetObjectSize() override { return 8828; }
    std::string GetTypeName() override { return "CNInput"; }
    // Reads Actions.cfg, completed from Data\Actions.cfg, and takes the
    // keyboard and the mouse; false when either fails.
    bool Start() override;
    void Update() override;
    int GetKind() override { return 3; }

    // Negative when the file cannot be read; the bindings are then left as
    // they were. Lines that do not read as bindings are left out and the
    // file is named in the log with the first of them.
    HRESULT LoadActions(const std::string& fileName);
    // A missing Actions.cfg is restored from the bindings the game folder
    // ships (Data\Actions.cfg), so deleting it does not take every control
    // away. False when it is still missing.
    static bool RestoreMissingActions();
    // The bindings from text in the file's form (LoadActions comes here);
    // answers how many lines read as bindings. A line reads when it has an
    // action name, a key name that is a key's (or "undefined", or a mouse
    // input's) and no control bytes; faults, when given, counts the others.
    std::size_t ReadActions(std::string_view text, RecordFaults* faults = nullptr);
    // Every action of the shipped bindings (the text of Data\Actions.cfg)
    // that the bindings lack takes its key there, unless an action of the
    // player's holds that key; and the menu, when its key does not reach
    // it, takes its shipped key (Esc without one) from whichever action
    // held it. Each is said in the log: a damaged Actions.cfg never leaves
    // the game without its controls or a way back to the menu.
    void AddMissingActions(std::string_view shippedText);
    // One line per action name, in their order, in the file's form.
    std::string FormatActions() const;
    HRESULT WriteActions(const std::string& fileName) const;
    // Writes Actions.cfg and reads it back, so the keys work as written;
    // when it cannot be written, the bindings as set work for the session.
    void SaveActions();
    // The action that held the key falls back to "undefined", then the
    // action whose assignment name is text takes the key. Keyboard keys
    // fire the new action once the file has been saved and read back.
    void SetAction(const std::string& text, const std::string& keyName);

    void GetMousePosition(int& x, int& y) const;
    void SetMouseRouting(const MouseRouting& routing) { m_routing = routing; }
    void ReleaseDevices();
    // Takes the devices while the application is active, else lets go.
    void SyncAcquire();

    bool AreActionsEnabled() const { return m_actionsEnabled; }
    void SetActionsEnabled(bool enabled) { m_actionsEnabled = enabled; }
    bool IsAssignMode() const { return m_assignMode; }
    void SetAssignMode(bool on) { m_assignMode = on; }
    // Whether bindings were ever read from a file.
    bool HasLoadedActions() const { return m_loaded; }

    const std::vector<std::string>& GetActionNames() const { return m_actionNames; }
    const InputBinding* FindAction(std::string_view actionName) const { return m_actions.Find(actionName); }
    const InputBinding& GetKeyBinding(int code) const { return m_keyBindings[static_cast<std::size_t>(code & 0xFF)]; }

private:
    // The name of the first action in the map's order whose binding has
    // this key name; null when none has.
    const std::string* FindActionOfKey(std::string_view keyName);
    void UpdateMouse();
    void UpdateKeyboard();
    void SendKeyAction(const std::string& actionName, bool down) const;
    void SendKeyAssign(const std::string& keyName);
    // The per-key binding and the action map entry of one line of the file.
    void BindLine(const std::string& actionName, const std::string& text, const std::string& keyName);
    // Whether a press of the binding's key sends actionName.
    bool ReachesAction(const std::string& actionName, const InputBinding& binding) const;

    void RouteDown(int button) const;
    void RouteUp(int button) const;

    MouseRouting m_routing;
    float m_wheelTimer = 0.0f;
    std::unique_ptr<plat::Keyboard> m_keyboard;
    std::unique_ptr<plat::Mouse> m_mouse;
    // Left, right, middle: whether each counted as down after the last frame.
    std::array<std::uint8_t, 3> m_buttons{};
    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
    std::array<std::uint8_t, plat::kKeyCodeCount> m_keys{};
    std::array<std::uint8_t, plat::kKeyCodeCount> m_previousKeys{};
    std::array<InputBinding, plat::kKeyCodeCount> m_keyBindings{};
    CPStringMap<InputBinding> m_actions{100};
    std::vector<std::string> m_actionNames;
    bool m_actionsEnabled = true;
    bool m_assignMode = false;
    bool m_loaded = false;
};

extern CNInput* g_input;
