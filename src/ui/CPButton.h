#pragma once
#include "core/CPPtr.h"
#include "ui/CPWindow.h"

// A window with three looks, normal, hover and pressed, each read from a
// window line of its own; only the first line's position counts. A left
// click released over it sends "button" to the owner's script.
class CPButton : public CPWindow {
public:
    enum State : std::int32_t { Normal = 0, Hover = 1, Pressed = 2 };

    explicit CPButton(CPInterface* owner) : CPWindow(owner) {}

    std::uint32_t GetObjectSize() override { return 280; }
    std::string GetTypeName() override { return "CPButton"; }

    void SetEnabled(bool enabled) override;
    bool HitTest(float x, float y) override;
    bool Init(CPLineReader& reader, float textureWidth, float textureHeight) override;
    const CPVertex* GetVertices() override;
    const std::uint16_t* GetIndices() override;
    void SetVisible(bool visible) override;
    bool OnMouseEnter(float x, float y) override;
    bool OnMouseLeave(float x, float y) override;
    bool OnMouseDown(int button, float x, float y) override;
    bool OnMouseUp(int button, float x, float y) override;

    State GetState() const { return m_state; }

private:
    CPWindow* Current() const;

    CPPtr<CPWindow> m_windows[3];
    State m_state = Normal;
};
