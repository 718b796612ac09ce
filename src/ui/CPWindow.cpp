/*
 * Turns a window line of an interface layout into a textured quad placed on the screen, tests
 * mouse points against it and sends button releases to the owning interface's script. Init reads
 * "name x,y,w,h,u,v,uw,vh[,visibility[,placement]]", turns the texel rectangle into texture
 * coordinates, applies stretch or an anchor, and builds four corners relative to the window's
 * origin. HitTest then adds m_x and m_y to those corners, so SetPosition moves the window without
 * rebuilding its vertices.
 */
#include "ui/CPWindow.h"

#include <cstdio>

#include "core/CPSettings.h"
#include "files/CPLineReader.h"
#include "files/CPTokenizer.h"
#include "files/RecordFaults.h"
#include "files/StringUtils.h"
#include "script/CPScriptManager.h"
#include "ui/CPInterface.h"

bool CPWindow::HitTest(float x, float y)
{
    // Corner 0 is top left, 1 top right and 2 bottom right; all edges count as inside.
    return x >= m_x + m_vertices[0].position.x && x <= m_x + m_vertices[1].position.x &&
           y >= m_y + m_vertices[0].position.y && y <= m_y + m_vertices[2].position.y;
}

bool CPWindow::Init(CPLineReader& reader, float textureWidth, float textureHeight)
{
    std::string line;
    // With no line left, the empty line is still parsed, so the window ends up with an empty name
    // and zeros.
    bool reads = reader.ReadLine(line);
    CPTokenizer words(line, " ", true);
    std::string data, more;
    words.NextToken(m_name);
    words.NextToken(data);
    // A missing name or a third word makes the line fail.
    if (m_name.empty() || words.NextToken(more)) reads = false;

    CPTokenizer fields(data, ",", false);
    float numbers[8] = {};
    std::string field;
    for (float& number : numbers) {
        // A missing field is read as empty and makes the line fail.
        if (!fields.NextToken(field)) field.clear();
        if (!RecordFaults::IsNumberField(field)) reads = false;
        number = ParseFloat(field);
    }
    const auto [x, y, w, h, u, v, uw, vh] = numbers;
    m_x = x - 0.5f;
    m_y = y - 0.5f;
    m_width = w;
    m_height = h;

    // A texture without size would give infinite coordinates.
    const float tw = textureWidth != 0 ? textureWidth : 1.0f;
    const float th = textureHeight != 0 ? textureHeight : 1.0f;
    // For example, u = 64 and uw = 128 on a 256-wide texture give uL = 0.25 and uR = 0.75.
    const float uL = u / tw, vT = v / th, uR = uL + uw / tw, vB = vT + vh / th;

    std::string visibility;
    if (fields.NextToken(visibility)) {
        // Any word but "false" shows the window, even one that fails the line.
        SetVisible(visibility != "false");
        if (visibility != "true" && visibility != "false") reads = false;
        std::string placement;
        if (fields.NextToken(placement)) {
            if (placement == "stretch") {
                // Only the size scales: width 512 on a 1600-wide screen becomes 800; the position
                // stays as laid out.
                m_width = static_cast<float>(screenWidth) * m_width / 1024.0f;
                m_height = static_cast<float>(screenHeight) * m_height / 768.0f;
            } else {
                // An unknown word leaves the position unchanged but fails the line.
                SetAnchor(m_x, m_y, placement);
                if (!IsAnchor(placement)) reads = false;
            }
        }
        if (fields.NextToken(more)) reads = false;
    }

    auto corner = [](float px, float py, float tu, float tv) {
        CPVertex vertex{};
        vertex.position = {px, py, 0};
        vertex.diffuse = 0xFFFFFFFF;
        vertex.specular = 0xFFFFFFFF;
        vertex.tu = tu;
        vertex.tv = tv;
        return vertex;
    };
    m_vertices = {corner(0, 0, uL, vT), corner(m_width, 0, uR, vT), corner(m_width, m_height, uR, vB),
                  corner(0, m_height, uL, vB)};
    m_indices = {0, 1, 2, 0, 2, 3};
    return reads;
}

bool CPWindow::OnMouseUp(int, float x, float y)
{
    // Any button counts; the point is added to the name, as in "name,512.000000,300.000000".
    // False: the window's look never changes.
    if (HitTest(x, y)) {
        char params[64];
        std::snprintf(params, sizeof params, ",%f,%f", x, y);
        SendToOwner("window", m_name + params);
    }
    return false;
}

bool CPWindow::IsAnchor(const std::string& word)
{
    for (const char* anchor : {"center", "lu", "ld", "ru", "rd", "cd", "cu"})
        if (word == anchor) return true;
    return false;
}

void CPWindow::SetAnchor(float& x, float& y, const std::string& word)
{
    const float W = static_cast<float>(screenWidth), H = static_cast<float>(screenHeight);
    if (word == "center") {
        // Keeps the offset from the centre of the 1024 x 768 layout: x 100 on a 1280-wide screen
        // gives 100 - 512 + 640 = 228.
        x = x - 512 + W / 2;
        y = y - 384 + H / 2;
    } else if (word == "ld") {
        y = y - 768 + H;
    } else if (word == "ru") {
        x = x - 1024 + W;
    } else if (word == "rd") {
        x = x - 1024 + W;
        y = y - 768 + H;
    } else if (word == "cd") {
        x = x - 512 + W / 2;
        y = y - 768 + H;
    } else if (word == "cu") {
        x = x - 512 + W / 2;
    }
    // "lu" and any other word keep the layout position.
}

void CPWindow::SendToOwner(const std::string& command, const std::string& params) const
{
    CPScriptManager* manager = GetScriptManager();
    // Without a manager or an owner, no command is sent.
    if (!manager || !m_owner) return;
    CPPtr<CPLuaScript> script = m_owner->GetScript();
    // The script is not the interface's: once the manager has let it go it may be gone.
    if (script && CPManagedObject::IsKnownObject(script.Get())) manager->SendCommandByObject(script, command, params);
}
