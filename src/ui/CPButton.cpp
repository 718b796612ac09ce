/*
 * A button keeps three child windows, and m_state chooses which one's vertices and indices are
 * drawn. The mouse handlers change m_state and return true, so the owning interface rebuilds its
 * mesh. Hit testing uses the normal window's quad, shifted by the button's own position.
 */
#include "ui/CPButton.h"

#include "ui/CPInterface.h"

CPWindow* CPButton::Current() const
{
    // m_state is always Normal, Hover or Pressed, so it indexes m_windows within bounds.
    return m_windows[m_state].Get();
}

void CPButton::SetEnabled(bool enabled)
{
    // Any hover or pressed look is dropped, and the owner's mesh is rebuilt with the normal
    // window.
    m_state = Normal;
    if (m_owner) m_owner->RebuildBuffers();
    m_enabled = enabled;
}

bool CPButton::HitTest(float x, float y)
{
    CPWindow* normal = m_windows[Normal].Get();
    if (!normal) return false;
    // x must lie between vertex 0 and vertex 1, and y between vertex 0 and vertex 2, each offset
    // by m_x and m_y.
    const CPVertex* v = normal->GetVertices();
    return x >= m_x + v[0].position.x && x <= m_x + v[1].position.x && y >= m_y + v[0].position.y &&
           y <= m_y + v[2].position.y;
}

bool CPButton::Init(CPLineReader& reader, float textureWidth, float textureHeight)
{
    m_state = Normal;
    bool reads = true;
    // The windows read their lines in the order normal, hover, pressed. A window that fails to
    // read still takes its slot, and the result is then false.
    for (CPPtr<CPWindow>& window : m_windows) {
        window = new CPWindow(m_owner);
        if (!window->Init(reader, textureWidth, textureHeight)) reads = false;
    }
    CPWindow* normal = m_windows[Normal].Get();
    // Only the normal window's name, visibility, position and size become the button's own.
    SetVisible(normal->IsVisible());
    m_name = normal->GetName();
    m_x = normal->GetX();
    m_y = normal->GetY();
    m_width = normal->GetWidth();
    m_height = normal->GetHeight();
    return reads;
}

const CPVertex* CPButton::GetVertices()
{
    CPWindow* window = Current();
    // Before Init fills the slots, the base window's own geometry is used.
    return window ? window->GetVertices() : CPWindow::GetVertices();
}

const std::uint16_t* CPButton::GetIndices()
{
    CPWindow* window = Current();
    return window ? window->GetIndices() : CPWindow::GetIndices();
}

void CPButton::SetVisible(bool visible)
{
    m_state = Normal;
    m_visible = visible;
}

bool CPButton::OnMouseEnter(float, float)
{
    m_state = Hover;
    return true;
}

bool CPButton::OnMouseLeave(float, float)
{
    m_state = Normal;
    return true;
}

bool CPButton::OnMouseDown(int button, float, float)
{
    // Only button 0 is handled, and any other is reported as not handled.
    if (button != 0) return false;
    m_state = Pressed;
    return true;
}

bool CPButton::OnMouseUp(int button, float x, float y)
{
    if (button != 0) return false;
    // A release away from the button returns it to normal without telling the script.
    if (HitTest(x, y)) {
        m_state = Hover;
        SendToOwner("button", m_name);
    } else {
        m_state = Normal;
    }
    return true;
}
