#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "core/CPManagedObject.h"
#include "Render/CPVertex.h"

class CPInterface;
class CPLineReader;

// A textured rectangle of an interface, placed in screen pixels from a
// window line of the layout (authored for 1024 x 768). The four mouse
// operations answer whether the element's look changed, so that the
// interface rebuilds its mesh.
class CPWindow : public CPManagedObject {
public:
    explicit CPWindow(CPInterface* owner) : m_owner(owner) {}

    std::uint32_t GetObjectSize() override { return 264; }
    std::string GetTypeName() override { return "CPWindow"; }

    virtual void SetEnabled(bool enabled) { m_enabled = enabled; }
    virtual bool HitTest(float x, float y);
    // Reads the next line of the reader; textureWidth and textureHeight turn
    // texels into texture coordinates. False when the line does not read
    // whole (none left, a number missing or none, a word no layout uses);
    // the window takes what it can of it all the same.
    virtual bool Init(CPLineReader& reader, float textureWidth, float textureHeight);
    virtual const CPVertex* GetVertices() { return m_vertices.data(); }
    virtual const std::uint16_t* GetIndices() { return m_indices.data(); }
    virtual void SetVisible(bool visible) { m_visible = visible; }
    virtual bool OnMouseEnter(float, float) { return false; }
    virtual bool OnMouseLeave(float, float) { return false; }
    virtual bool OnMouseDown(int, float, float) { return false; }
    // Any button released over the window sends "window" to the owner's script.
    virtual bool OnMouseUp(int button, float x, float y);

    // A layout position moved to the real screen by an anchor word.
    static void SetAnchor(float& x, float& y, const std::string& word);
    // One of the words SetAnchor knows ("lu" included, which keeps the place).
    static bool IsAnchor(const std::string& word);

    const std::string& GetName() const { return m_name; }
    bool IsVisible() const { return m_visible; }
    bool IsEnabled() const { return m_enabled; }
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    void SetPosition(float x, float y)
    {
        m_x = x;
        m_y = y;
    }
    float GetAngle() const { return m_angle; }
    void SetAngle(float angle) { m_angle = angle; }
    float GetWidth() const { return m_width; }
    float GetHeight() const { return m_height; }
    CPInterface* GetOwner() const { return m_owner; }

protected:
    // The owner's script, or null.
    void SendToOwner(const std::string& command, const std::string& params) const;

    CPInterface* m_owner;
    std::array<CPVertex, 4> m_vertices{};
    std::array<std::uint16_t, 6> m_indices{0, 1, 2, 0, 2, 3};
    std::string m_name;
    bool m_visible = true;
    bool m_enabled = true;
    float m_x = 0, m_y = 0;
    float m_angle = 0;
    float m_width = 0, m_height = 0;
};
