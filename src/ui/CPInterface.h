#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/CPPtr.h"
#include "core/CPStringMap.h"
#include "game/CPGameObject.h"
#include "platform/graphics/GraphicsTypes.h"
#include "scene/CPRenderObject.h"
#include "ui/CPWindow.h"

class RecordFaults;

// A text element of an interface: its glyph object and where and how its
// texts are drawn.
struct SPTextElement {
    CPPtr<CPGameObject> textObject;
    std::string font;
    float x = 0, y = 0;
    bool centred = false;
};

// A menu screen or display built from one .int layout of Data\Interface:
// every window and button quad in one mesh with one material, texts and
// cursor models as children, an optional directional light, and the
// script that receives its events.
class CPInterface : public CPGameObject {
public:
    CPInterface();
    ~CPInterface() override;

    void Activate(std::int32_t priority) override;
    void Deactivate() override;

    // Builds the interface from Data\Interface\<name>1024.int; the layer
    // sets the material types (windows layer + 200, cursors from
    // layer + 206).
    void Load(const std::string& name, std::int32_t layer);
    // The layout from its text (Load comes here); each of its lines and
    // entries that does not read whole is counted in faults, when given.
    void ReadLayout(std::string_view text, std::int32_t layer, RecordFaults* faults = nullptr);
    // Recomposes the mesh from the visible elements.
    void RebuildBuffers();
    // Hands the light and the interface to the renderer for this frame;
    // first, when the windows under the cursor may have changed since the
    // last move, finds the one under it again, so that a button lights
    // without waiting for the mouse to move.
    void Draw();
    // The windows under the cursor may have changed (shown, hidden, moved,
    // locked, unlocked): the next Draw finds the hot window again.
    void InvalidateHover() { m_hoverStale = true; }

    void OnMouseMove(float x, float y);
    void OnMouseDown(int button, float x, float y);
    void OnMouseUp(int button, float x, float y);

    CPWindow* FindWindow(const std::string& name);
    // By name; a window the interface lacks is skipped (GetWindowPosition
    // then leaves x and y as they were).
    void ShowWindow(const std::string& name, bool visible);
    void SetWindowPosition(const std::string& name, float x, float y);
    void GetWindowPosition(const std::string& name, float& x, float& y);
    SPTextElement* FindText(const std::string& name) { return m_texts.Find(name); }
    // Draws text into the element with its font, position and centring.
    void SetText(const std::string& name, std::string_view text);
    // Makes the named cursor model current (an unknown name shows none).
    void SetCursor(const std::string& name);
    const std::string& GetCursorName() const { return m_cursorName; }
    CPPtr<CPGameObject> GetCursor() const { return m_cursor; }
    CPGameObject* FindCursor(const std::string& name);

    CPPtr<CPWindow> GetHotWindow() const { return m_hotWindow; }
    void ClearHotWindow()
    {
        m_hotWindow = nullptr;
        m_hoverStale = true;
    }
    const std::vector<CPPtr<CPWindow>>& GetElements() const { return m_elements; }
    CPPtr<CPRenderObject> GetRenderObject() const { return m_renderObject; }
    bool IsInterfaceActive() const { return m_interfaceActive; }
    const plat::Light& GetLight() const { return m_light; }
    bool IsLightOn() const { return m_lightOn; }
    float GetMouseX() const { return m_mouseX; }
    float GetMouseY() const { return m_mouseY; }

private:
    float m_mouseX = 0, m_mouseY = 0;
    CPPtr<CPRenderObject> m_renderObject;
    CPStringMap<CPPtr<CPWindow>> m_windows{100};
    std::vector<CPPtr<CPWindow>> m_elements;
    CPPtr<CPWindow> m_hotWindow;
    CPStringMap<SPTextElement> m_texts{100};
    plat::Light m_light;
    bool m_lightOn = false;
    CPPtr<CPGameObject> m_cursor;
    CPStringMap<CPPtr<CPGameObject>> m_cursors{100};
    bool m_interfaceActive = false;
    bool m_hoverStale = false;
    std::string m_cursorName;
};

// Every live interface, in creation order; not owned.
extern std::vector<CPInterface*> InterfaceList;

// The mouse routing from the input task: "mouse_move" to the scripts of the
// category "interface", then each interface of the list in order.
void InterfaceMouseMove(float x, float y);
void InterfaceMouseDown(int button, float x, float y);
void InterfaceMouseUp(int button, float x, float y);
