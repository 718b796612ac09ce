#include "Input/CNInput.h"

#include <algorithm>
#include <utility>

#include "Input/KeyNameTable.h"
#include "core/CPGlobalTimer.h"
#include "core/CPAppState.h"
#include "core/CPKernel.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "files/CPFileReader.h"
#include "files/CPFileWriter.h"
#include "files/CPFindFile.h"
#include "files/CPLineReader.h"
#include "files/CPTokenizer.h"
#include "files/RecordFaults.h"
#include "files/StringUtils.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "script/CPScriptManager.h"

CNInput* g_input = nullptr;

namespace {

constexpr const char* kActionsFile = "Actions.cfg";
constexpr const char* kShippedActionsFile = "Data\\Actions.cfg";
// The action that leads back from every screen and out of a mission, and
// the key it has when nothing else gives it one.
constexpr const char* kMenuAction = "menu";
constexpr const char* kMenuKey = "Esc";
constexpr const char* kNoKey = "undefined";
// The list of actions taken from the shipped bindings is cut here in the log.
constexpr std::size_t kMaxListed = 240;
constexpr float kWheelInterval = 0.2f;

bool IsMouseInputName(std::string_view name)
{
    return name == "mwheel1" || name == "mwheel2" || name == "mlb" || name == "mrb";
}

struct BindingLine {
    std::string actionName, text, keyName;
};

// One line of an actions file: false when it is no binding (an empty
// action name, a key name that no key or mouse input has, bytes that are
// no text). "undefined" is the name written for an action left without a key.
bool ReadBindingLine(const std::string& line, BindingLine& out)
{
    CPTokenizer fields(line, ";", true);
    fields.NextToken(out.actionName);
    fields.NextToken(out.text);
    fields.NextToken(out.keyName);
    return !out.actionName.empty() && (IsMouseInputName(out.keyName) || LookupKeyCode(out.keyName) != 0) &&
           RecordFaults::IsText(line);
}

// Calls f for every line of text that reads as a binding, in order.
template <class F>
std::size_t ForEachBinding(std::string_view text, RecordFaults* faults, F&& f)
{
    std::size_t read = 0;
    CPLineReader lines(text.data(), text.size());
    std::string line;
    while (lines.ReadLine(line)) {
        BindingLine binding;
        const bool reads = ReadBindingLine(line, binding);
        if (faults) faults->Add(reads, line);
        if (!reads) continue;
        ++read;
        f(binding);
    }
    return read;
}

// The first entry of the action map, in the map's order, that answers true.
template <class Pred>
std::pair<const std::string*, InputBinding*> FirstAction(CPStringMap<InputBinding>& actions, Pred pred)
{
    std::pair<const std::string*, InputBinding*> first{nullptr, nullptr};
    actions.ForEach([&](const std::string& name, InputBinding& binding) {
        if (!first.second && pred(binding)) first = {&name, &binding};
    });
    return first;
}

// One cursor axis: moved by delta and kept on the screen.
float MoveCursor(float position, float delta, int screenSize)
{
    const float last = static_cast<float>(std::max(screenSize - 1, 0));
    position = delta > 0.0f ? std::min(position + delta, last) : std::max(position + delta, 0.0f);
    // A screen made smaller since the last move takes the cursor in too.
    return std::min(position, last);
}

void SendToCategory(const char* category, const char* command, const std::string& params)
{
    if (CPScriptManager* scripts = GetScriptManager()) scripts->SendCommandByCategory(category, command, params);
}

}  // namespace

CNInput::CNInput()
{
    g_input = this;
}

CNInput::~CNInput()
{
    ReleaseDevices();
    if (g_input == this) g_input = nullptr;
}

bool CNInput::Start()
{
    if (FAILED(LoadActions(kActionsFile))) return false;
    CPFileReader shipped(kShippedActionsFile, false);
    AddMissingActions(SUCCEEDED(shipped.Load()) ? shipped.GetText() : std::string_view());

    plat::Window* window = CPKernel::Get() ? CPKernel::Get()->GetWindow() : nullptr;
    m_keyboard.reset(plat::Keyboard::Create(window));
    if (!m_keyboard) return false;
    if (!m_keyboard->Acquire()) {
        LOG_PLATFORM_ERROR("Keyboard::Acquire", "The keyboard could not be acquired");
        return false;
    }
    m_mouse.reset(plat::Mouse::Create(window));
    if (!m_mouse) return false;
    if (!m_mouse->Acquire()) {
        LOG_PLATFORM_ERROR("Mouse::Acquire", "The mouse could not be acquired");
        return false;
    }
    return CPTask::Start();
}

void CNInput::ReleaseDevices()
{
    if (m_keyboard) m_keyboard->Unacquire();
    m_keyboard.reset();
    if (m_mouse) m_mouse->Unacquire();
    m_mouse.reset();
}

void CNInput::SyncAcquire()
{
    if (g_appActive) {
        if (m_mouse) m_mouse->Acquire();
        if (m_keyboard) m_keyboard->Acquire();
    } else {
        if (m_mouse) m_mouse->Unacquire();
        if (m_keyboard) m_keyboard->Unacquire();
    }
}

void CNInput::Update()
{
    SyncAcquire();
    UpdateMouse();
    UpdateKeyboard();
}

void CNInput::UpdateMouse()
{
    plat::MouseState state;
    if (!m_mouse || !m_mouse->GetState(state)) {
        SyncAcquire();
        // A frame without a reading: no motion, the buttons as they were.
        state = plat::MouseState{};
        for (std::size_t b = 0; b < m_buttons.size(); ++b) state.buttons[b] = m_buttons[b] ? 0x80 : 0;
    }

    const float dx = static_cast<float>(state.x) * (mouse + 1.0f);
    const float dy = static_cast<float>(state.y) * (mouse + 1.0f);

    m_wheelTimer += g_frameTime;
    if (state.wheel != 0 && m_wheelTimer >= kWheelInterval) {
        m_wheelTimer = 0.0f;
        const std::string wheelName = state.wheel > 0 ? "mwheel1" : "mwheel2";
        if (const std::string* action = FindActionOfKey(wheelName)) SendKeyAction(*action, false);
        if (m_assignMode) SendKeyAssign(wheelName);
    }

    const float oldX = m_cursorX;
    const float oldY = m_cursorY;
    m_cursorX = MoveCursor(m_cursorX, dx, screenWidth);
    m_cursorY = MoveCursor(m_cursorY, dy, screenHeight);

    static const std::string kButtonNames[2] = {"mlb", "mrb"};
    for (std::size_t b = 0; b < 2; ++b) {
        const bool down = (state.buttons[b] & 0x80) != 0;
        if (down && m_assignMode) {
            // The button stays up for us: still held next frame, it counts as pressed then.
            SendKeyAssign(kButtonNames[b]);
        } else if (down && !m_buttons[b]) {
            RouteDown(static_cast<int>(b));
            if (const std::string* action = FindActionOfKey(kButtonNames[b])) SendKeyAction(*action, true);
            m_buttons[b] = 1;
        } else if (!down && !m_assignMode && m_buttons[b]) {
            RouteUp(static_cast<int>(b));
            if (const std::string* action = FindActionOfKey(kButtonNames[b])) SendKeyAction(*action, false);
            m_buttons[b] = 0;
        }
    }

    const bool middle = (state.buttons[2] & 0x80) != 0;
    if (middle && !m_buttons[2]) {
        RouteDown(2);
        SendToCategory("action_listener", "key_action", "mouse2,1");
        m_buttons[2] = 1;
    } else if (!middle && m_buttons[2]) {
        RouteUp(2);
        SendToCategory("action_listener", "key_action", "mouse2,0");
        m_buttons[2] = 0;
    }

    if ((m_cursorX != oldX || m_cursorY != oldY) && m_routing.move) m_routing.move(m_cursorX, m_cursorY);
}

void CNInput::RouteDown(int button) const
{
    if (m_routing.down) m_routing.down(button, m_cursorX, m_cursorY);
}

void CNInput::RouteUp(int button) const
{
    if (m_routing.up) m_routing.up(button, m_cursorX, m_cursorY);
}

void CNInput::UpdateKeyboard()
{
    m_previousKeys = m_keys;
    // A lost keyboard shows no change this frame.
    if (m_keyboard && !m_keyboard->GetState(m_keys.data())) m_keyboard->Acquire();

    bool released = false;
    for (int code = 1; code < plat::kKeyCodeCount; ++code) {
        const bool was = (m_previousKeys[static_cast<std::size_t>(code)] & 0x80) != 0;
        const bool is = (m_keys[static_cast<std::size_t>(code)] & 0x80) != 0;
        if (was == is) continue;
        const InputBinding& binding = m_keyBindings[static_cast<std::size_t>(code)];
        if (was) {
            if (m_assignMode) SendKeyAssign(GetKeyName(code));
            if (m_actionsEnabled && binding.bound) SendKeyAction(binding.text, false);
            released = true;
        } else if (m_actionsEnabled && binding.bound) {
            SendKeyAction(binding.text, true);
        }
    }
    if (released) {
        if (CPScriptManager* scripts = GetScriptManager()) scripts->SendCommandByName("main", "any_key", "");
    }
}

const std::string* CNInput::FindActionOfKey(std::string_view keyName)
{
    return FirstAction(m_actions, [&](const InputBinding& b) { return b.keyName == keyName; }).first;
}

void CNInput::SendKeyAction(const std::string& actionName, bool down) const
{
    // Quoted, so an action name holding "," still arrives as one parameter.
    SendToCategory("action_listener", "key_action", QuoteScriptParam(actionName) + (down ? ",1" : ",0"));
}

void CNInput::SendKeyAssign(const std::string& keyName)
{
    m_assignMode = false;
    // The "," keys arrive whole, not as two empty parameters.
    SendToCategory("interface", "key_assign", QuoteScriptParam(keyName));
}

bool CNInput::RestoreMissingActions()
{
    if (SUCCEEDED(CPFindFile(kActionsFile).FindFirst())) return true;
    CPFileReader defaults("Data\\Actions.cfg", false);
    if (defaults.Load() != 0) return false;
    CPFileWriter writer(kActionsFile, false);
    writer.Write(defaults.GetData(), defaults.GetDataSize());
    if (FAILED(writer.Save())) {
        GetLog()->Write(kLogError, "Actions.cfg is missing and could not be restored\n");
        return false;
    }
    GetLog()->Write(kLogWarning, "Actions.cfg was missing; restored from Data\\Actions.cfg\n");
    return true;
}

HRESULT CNInput::LoadActions(const std::string& fileName)
{
    CPFileReader reader(fileName, false);
    const HRESULT result = reader.Load();
    if (FAILED(result)) return result;
    RecordFaults faults(fileName);
    ReadActions(reader.GetText(), &faults);
    faults.Report();
    m_loaded = true;
    return result;
}

std::size_t CNInput::ReadActions(std::string_view text, RecordFaults* faults)
{
    m_actions.Clear();
    m_actionNames.clear();
    m_keyBindings.fill(InputBinding{});
    return ForEachBinding(text, faults, [&](const BindingLine& line) {
        BindLine(line.actionName, line.text, line.keyName);
        m_actionNames.push_back(line.actionName);
    });
}

void CNInput::BindLine(const std::string& actionName, const std::string& text, const std::string& keyName)
{
    // Code 0 collects the mouse inputs; no key reads it.
    const std::uint8_t code = LookupKeyCode(keyName);
    InputBinding& key = m_keyBindings[code];
    key.keyCode = code;
    key.keyName = keyName;
    key.text = actionName;
    key.bound = true;

    m_actions[actionName] = InputBinding(keyName, text);
}

bool CNInput::ReachesAction(const std::string& actionName, const InputBinding& binding) const
{
    if (IsMouseInputName(binding.keyName)) return true;
    if (binding.keyName == kNoKey || binding.keyCode == 0) return false;
    const InputBinding& key = m_keyBindings[binding.keyCode];
    return key.bound && key.text == actionName;
}

void CNInput::AddMissingActions(std::string_view shippedText)
{
    RecordFaults faults(kShippedActionsFile);
    std::vector<BindingLine> shipped;
    ForEachBinding(shippedText, &faults, [&](const BindingLine& line) { shipped.push_back(line); });
    faults.Report();

    // The menu takes its key from every other action that has it, as a
    // key assigned in the menu does; answers the first such action's name.
    auto giveMenu = [&](const std::string& keyName) {
        std::string from;
        m_actions.ForEach([&](const std::string& name, InputBinding& binding) {
            if (name == kMenuAction || binding.keyName != keyName) return;
            if (from.empty()) from = name;
            binding.keyName = kNoKey;
            binding.keyCode = 0;
        });
        return from.empty() ? std::string() : ", taken from " + NameForMessage(from);
    };

    // A lacking action goes after the shipped action before it, so that a
    // file cut short is made whole in its own order.
    std::string listed;
    std::size_t count = 0, unlisted = 0, at = 0;
    for (const BindingLine& line : shipped) {
        const auto found = std::find(m_actionNames.begin(), m_actionNames.end(), line.actionName);
        if (found != m_actionNames.end()) {
            at = static_cast<std::size_t>(found - m_actionNames.begin()) + 1;
            continue;
        }
        std::string keyName = line.keyName;
        std::string note = keyName;
        if (keyName == kNoKey) {
            // Left so in the shipped file too (the menu's is given below).
        } else if (line.actionName == kMenuAction) {
            note += giveMenu(keyName);
        } else if (const std::string* holder = FindActionOfKey(keyName)) {
            // The player gave that key to another action: it stays there.
            note = "none: " + keyName + " is " + NameForMessage(*holder) + "'s";
            keyName = kNoKey;
        }
        BindLine(line.actionName, line.text, keyName);
        m_actionNames.insert(m_actionNames.begin() + static_cast<std::ptrdiff_t>(at++), line.actionName);
        ++count;
        const std::string item = NameForMessage(line.actionName) + " (" + note + ")";
        if (unlisted == 0 && listed.size() + item.size() <= kMaxListed)
            listed += (listed.empty() ? "" : ", ") + item;
        else
            ++unlisted;
    }
    if (unlisted > 0) listed += " and " + std::to_string(unlisted) + " more";
    if (count > 0)
        GetLog()->Write(kLogWarning, "%s lacks %zu of the actions of %s; they take their keys there: %s\n",
                        kActionsFile, count, kShippedActionsFile, listed.c_str());

    InputBinding* menu = m_actions.Find(kMenuAction);
    if (!menu || ReachesAction(kMenuAction, *menu)) return;
    std::string keyName = kMenuKey;
    for (const BindingLine& line : shipped)
        if (line.actionName == kMenuAction && line.keyName != kNoKey) keyName = line.keyName;
    const std::string note = giveMenu(keyName);
    const std::string text = menu->text;
    BindLine(kMenuAction, text, keyName);
    GetLog()->Write(kLogWarning, "%s leaves the menu without a key; it takes %s%s\n", kActionsFile,
                    keyName.c_str(), note.c_str());
}

std::string CNInput::FormatActions() const
{
    // A field holding ";" or a quote is quoted, or the ";" key would read
    // back as an empty name.
    std::string text;
    for (const std::string& name : m_actionNames) {
        const InputBinding* binding = m_actions.Find(name);
        text += QuoteToken(name, ';') + ";" + QuoteToken(binding->text, ';') + ";" +
                QuoteToken(binding->keyName, ';') + "\r\n";
    }
    return text;
}

HRESULT CNInput::WriteActions(const std::string& fileName) const
{
    CPFileWriter writer(fileName, false);
    const std::string text = FormatActions();
    writer.Write(text.data(), text.size());
    return writer.Save();
}

void CNInput::SaveActions()
{
    if (SUCCEEDED(WriteActions(kActionsFile))) {
        LoadActions(kActionsFile);
        return;
    }
    // The old file stays as it was; reading it back would undo what the
    // player just chose, so the bindings are read from themselves instead.
    GetLog()->Write(kLogError, "%s could not be written; the keys as set are kept until the game ends\n",
                    kActionsFile);
    ReadActions(FormatActions());
}

void CNInput::SetAction(const std::string& text, const std::string& keyName)
{
    if (InputBinding* holder = FirstAction(m_actions, [&](const InputBinding& b) { return b.keyName == keyName; }).second) {
        holder->keyCode = 0;
        holder->keyName = "undefined";
    }
    InputBinding* target = FirstAction(m_actions, [&](const InputBinding& b) { return b.text == text; }).second;
    if (!target) return;
    if (IsMouseInputName(keyName)) {
        target->keyName = keyName;
        target->keyCode = 0;
        return;
    }
    if (const std::uint8_t code = LookupKeyCode(keyName)) {
        target->keyName = keyName;
        target->keyCode = code;
    }
}

void CNInput::GetMousePosition(int& x, int& y) const
{
    x = static_cast<int>(m_cursorX);
    y = static_cast<int>(m_cursorY);
}
