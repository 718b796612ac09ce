/*
 * An interface is a game object that draws its visible windows and buttons as one mesh in its own
 * render object. It can also have cursor models and text objects as children. A layout gives the
 * script name, a texture line and a light line, then window, button, cursor and text entries.
 * Every live interface is listed in InterfaceList. The Interface mouse functions post the mouse
 * move to scripts and pass each event to the listed interfaces. The hot window under the cursor
 * receives enter, leave, down and up. m_hoverStale makes Draw test hover again after windows are
 * shown, moved or activated.
 */
#include "ui/CPInterface.h"

#include <algorithm>
#include <cstdio>

#include "core/CPLog.h"
#include "core/CPResult.h"
#include "core/CPSettings.h"
#include "core/TruncToInt.h"
#include "files/CPFileReader.h"
#include "files/CPLineReader.h"
#include "files/CPTokenizer.h"
#include "files/RecordFaults.h"
#include "files/StringUtils.h"
#include "Input/CNInput.h"
#include "platform/math/Matrix.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "Render/CPRenderBlock.h"
#include "Render/CPTextureManager.h"
#include "scene/CPModelLoader.h"
#include "scene/CPRenderObject.h"
#include "script/CPScriptManager.h"
#include "ui/CPButton.h"
#include "ui/CPFontManager.h"

// Filled by the constructor and emptied by the destructor, so it holds only interfaces that still
// exist.
std::vector<CPInterface*> InterfaceList;

CPInterface::CPInterface() : CPGameObject("Interface")
{
    m_renderObject = new CPRenderObject(this);
    // This render object is the interface's mesh, refilled by RebuildBuffers.
    SetDrawable(m_renderObject, DrawableMesh);
    InterfaceList.push_back(this);
}

CPInterface::~CPInterface()
{
    // Removed first, so a mouse function running during destruction no longer reaches this
    // interface.
    InterfaceList.erase(std::remove(InterfaceList.begin(), InterfaceList.end(), this), InterfaceList.end());
    m_cursor = nullptr;
    m_hotWindow = nullptr;
    m_elements.clear();
    m_windows.Clear();
    m_texts.Clear();
    m_cursors.Clear();
    m_renderObject = nullptr;
}

void CPInterface::Activate(std::int32_t priority)
{
    m_interfaceActive = true;
    // The script hears "add_object" after this and may show, hide or lock
    // windows under the cursor before the first frame is drawn.
    m_hoverStale = true;
    // m_interfaceActive is already true, so this interface's own OnMouseMove is not cut short. The
    // move also reaches scripts and every other interface.
    int x = 0, y = 0;
    if (g_input) g_input->GetMousePosition(x, y);
    InterfaceMouseMove(static_cast<float>(x), static_cast<float>(y));
    CPGameObject::Activate(priority);
}

void CPInterface::Deactivate()
{
    m_interfaceActive = false;
    CPGameObject::Deactivate();
}

void CPInterface::Load(const std::string& name, std::int32_t layer)
{
    m_name = name;
    m_boundsValid = true;
    char path[512];
    // The file name is the interface name followed by 1024 and ".int".
    std::snprintf(path, sizeof path, "%s\\%s%d.int", "Data\\Interface", name.c_str(), 1024);
    CPFileReader file(path, false);
    if (FAILED(file.Load())) {
        // Nothing to draw: the render object stays without a material and
        // the renderer passes it by.
        GetLog()->Write(0, "Interface %s: %s could not be read\n", NameForMessage(name).c_str(),
                        NameForMessage(path).c_str());
        // This leaves the mesh empty.
        RebuildBuffers();
        return;
    }
    // A layout without a line (an empty file, comments alone) shows nothing.
    std::string first;
    // A separate reader only checks for a first line, and the full text is read again below.
    if (!CPLineReader(file.GetText().data(), file.GetText().size()).ReadLine(first))
        GetLog()->Write(kLogWarning, "Interface %s: %s holds no layout; nothing of it is shown\n",
                        NameForMessage(name).c_str(), NameForMessage(path).c_str());
    RecordFaults faults(NameForMessage(path));
    ReadLayout(file.GetText(), layer, &faults);
    faults.Report();
}

void CPInterface::ReadLayout(std::string_view text, std::int32_t layer, RecordFaults* faults)
{
    m_boundsValid = true;
    CPLineReader lines(text.data(), text.size());
    std::string scriptName, line;
    // A layout without a line is named as such by Load; one cut short after
    // its first line lacks the lines that follow.
    const bool any = lines.ReadLine(scriptName);
    auto record = [&](bool reads, std::string_view shown) {
        if (faults && any) faults->Add(reads, shown);
    };
    record(true, scriptName);

    // The texture line holds a name, a width and a height, separated by commas.
    bool reads = lines.ReadLine(line);
    CPTokenizer textureFields(line, ",", true);
    const std::string textureName = NextField(textureFields);
    const std::string textureWidthField = NextField(textureFields), textureHeightField = NextField(textureFields);
    const float textureWidth = ParseFloat(textureWidthField);
    const float textureHeight = ParseFloat(textureHeightField);
    record(reads && CPTextureManager::IsTextureName(textureName) && RecordFaults::IsNumberField(textureWidthField) &&
               RecordFaults::IsNumberField(textureHeightField) && NextField(textureFields).empty(),
           line);

    reads = lines.ReadLine(line);
    CPTokenizer lightFields(line, ",", true);
    // The first light field is skipped and not checked.
    NextField(lightFields);
    m_lightOn = NextField(lightFields) == "on";
    float values[6];
    for (float& value : values) {
        // A light that is off may leave its direction and colour out.
        const std::string field = NextField(lightFields);
        // A light that is on needs all six numbers. A light that is off may leave fields empty,
        // but a field that is present must still be a number.
        if (!RecordFaults::IsNumberField(field) && (m_lightOn || !field.empty())) reads = false;
        value = ParseFloat(field);
    }
    const std::string effectWord = NextField(lightFields);
    // Only "smooth" selects interface2.fx. Any other word falls back to interface.fx and marks the
    // line as faulty.
    const std::string effect = effectWord == "smooth" ? "interface2.fx" : "interface.fx";
    record(reads && (effectWord.empty() || effectWord == "smooth") && NextField(lightFields).empty(), line);
    m_light = plat::Light{};
    m_light.type = plat::LightDirectional;
    m_light.direction = {values[0], values[1], values[2]};
    m_light.diffuse = {values[3], values[4], values[5], 1.0f};
    m_light.specular = m_light.diffuse;
    m_light.ambient = {0, 0, 0, 0};
    m_light.range = 10000.0f;

    // The interface draws at layer + 200, fonts at + 201 and cursor models at + 206, each
    // saturating at the top of the range.
    if (g_materialManager) m_renderObject->SetMaterial(g_materialManager->GetMaterial(AddSaturated(layer, 200), effect, {textureName}));
    if (CPScriptManager* scripts = GetScriptManager()) SetScript(scripts->GetScript(scriptName));

    // Each entry is one record: its keyword line and the lines it reads. The
    // one shown for an entry that does not read is the last line it read.
    auto recordEntry = [&](bool entryReads, const std::string& keyword) {
        record(entryReads, lines.GetLine().empty() ? keyword : lines.GetLine());
    };
    while (lines.ReadLine(line)) {
        const std::string keyword = line;
        // Keywords match in any case, and the original spelling is kept for the fault report.
        ToLower(line);
        if (line == "window") {
            CPPtr<CPWindow> window = new CPWindow(this);
            window->SetVisible(true);
            recordEntry(window->Init(lines, textureWidth, textureHeight), keyword);
            // A window named "cursor" still takes its lines from the reader, but it is neither
            // stored nor drawn.
            if (window->GetName() != "cursor") {
                m_windows[window->GetName()] = window;
                m_elements.push_back(window);
            }
        } else if (line == "button") {
            CPPtr<CPWindow> button = new CPButton(this);
            button->SetVisible(true);
            recordEntry(button->Init(lines, textureWidth, textureHeight), keyword);
            // Buttons are stored under any name. m_elements keeps every one in layout order, and
            // that order is the draw and hit-test order.
            m_windows[button->GetName()] = button;
            m_elements.push_back(button);
        } else if (line == "cursor") {
            reads = lines.ReadLine(line);
            // The line holds a name and a model file name, separated by blanks.
            CPTokenizer fields(line, " ", true);
            const std::string name = NextField(fields);
            const std::string model = NextField(fields);
            recordEntry(reads && !name.empty() && RecordFaults::IsFileNameField(model) && NextField(fields).empty(),
                        keyword);
            CPPtr<CPGameObject> cursor;
            if (g_modelLoader) g_modelLoader->LoadModel(cursor, model, AddSaturated(layer, 206));
            // A model that could not be made at all is left out.
            if (!cursor) {
                GetLog()->Write(0, "Interface %s: cursor model %s could not be loaded\n",
                            NameForMessage(m_name).c_str(), NameForMessage(model).c_str());
                continue;
            }
            // The first cursor loaded is shown. Later ones stay hidden until SetCursor picks them
            // by name.
            if (!m_cursor) {
                m_cursor = cursor;
                m_cursorName = name;
            } else {
                cursor->SetVisible(false);
            }
            AddChild(cursor);
            m_cursors[name] = cursor;
        } else if (line == "text") {
            CPPtr<CPGameObject> textObject = new CPGameObject("text");
            textObject->SetDrawable(new CPRenderObject(textObject.Get()), DrawableMesh);
            reads = lines.ReadLine(line);
            // The name, then everything after the first blank, so that the
            // initial text may hold blanks.
            const std::size_t blank = line.find(' ');
            const std::string name = line.substr(0, blank);
            std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
            Trim(rest);
            CPTokenizer fields(rest, ",", true);
            SPTextElement element;
            element.textObject = textObject;
            element.font = NextField(fields);
            const std::string xField = NextField(fields), yField = NextField(fields);
            // Half a pixel is added to both coordinates before any anchor adjusts them.
            element.x = ParseFloat(xField) + 0.5f;
            element.y = ParseFloat(yField) + 0.5f;
            const std::string initial = NextField(fields);
            std::string anchor;
            if (fields.NextToken(anchor)) {
                CPWindow::SetAnchor(element.x, element.y, anchor);
                // A word that is not a known anchor marks the entry as faulty.
                if (!CPWindow::IsAnchor(anchor)) reads = false;
            }
            const std::string centred = NextField(fields);
            // Only the exact word "true" centres the text.
            element.centred = centred == "true";
            recordEntry(reads && !name.empty() && !element.font.empty() && RecordFaults::IsNumberField(xField) &&
                            RecordFaults::IsNumberField(yField) &&
                            (centred.empty() || centred == "true" || centred == "false") &&
                            NextField(fields).empty(),
                        keyword);
            AddChild(textObject);
            SPTextElement& stored = m_texts[name];
            stored = element;
            // A font that is not loaded leaves the text without glyphs and
            // without a material: it is not drawn.
            CPPtr<CPRenderObject> written;
            // The initial text is always drawn centred. SetText later uses the element's own
            // centred flag.
            if (g_fontManager) g_fontManager->DrawText(written, textObject, element.x, element.y, element.font, initial, true);
        } else {
            // No keyword: skipped, and the next line is read as one.
            record(false, keyword);
        }
    }
    // The mesh is built once, after every entry has been read.
    RebuildBuffers();
}

void CPInterface::RebuildBuffers()
{
    std::vector<CPVertex>& vertices = m_renderObject->GetLocalVertices();
    std::vector<std::uint16_t>& indices = m_renderObject->GetIndices();
    vertices.clear();
    indices.clear();
    std::uint32_t q = 0;
    for (const CPPtr<CPWindow>& element : m_elements) {
        if (!element->IsVisible()) continue;
        // Four vertices a quad, 16-bit indices.
        if (q >= 65536 / 4) break;
        const CPVertex* quad = element->GetVertices();
        const std::uint16_t* quadIndices = element->GetIndices();
        const float x = element->GetX(), y = element->GetY(), angle = element->GetAngle();
        plat::Matrix turn;
        // The turn matrix is built and applied only for a rotated element.
        if (angle != 0) {
            const float cx = x + element->GetWidth() / 2, cy = y + element->GetHeight() / 2;
            turn = plat::MatrixTranslation(-cx, -cy, 0) * plat::MatrixRotationZ(angle) * plat::MatrixTranslation(x, y, 0);
        }
        for (int i = 0; i < 4; ++i) {
            CPVertex vertex = quad[i];
            vertex.position.x += x;
            vertex.position.y += y;
            if (angle != 0) vertex.position = plat::Vec3TransformCoord(vertex.position, turn);
            vertices.push_back(vertex);
        }
        // Each element's six indices refer to its own four vertices, which come after 4 * q
        // earlier ones.
        for (int i = 0; i < 6; ++i) indices.push_back(static_cast<std::uint16_t>(quadIndices[i] + 4 * q));
        ++q;
    }
    m_renderObject->ResetWorldVertices();
}

void CPInterface::Draw()
{
    // Hover is tested again once, at the next frame, with the last stored mouse position.
    if (m_hoverStale) {
        m_hoverStale = false;
        if (m_interfaceActive) OnMouseMove(m_mouseX, m_mouseY);
    }
    CPRender* render = g_render;
    if (!render) return;
    // The interface's light is added only while the renderer has a free light slot.
    if (m_lightOn && render->GetLightCount() < CPRender::kMaxLights) render->AddLight(m_light);
    if (CPPtr<CPRenderBlock> block = render->GetRenderBlock()) block->AddObject(CPPtr<CPGameObject>(this));
}

void CPInterface::OnMouseMove(float x, float y)
{
    m_mouseX = x;
    m_mouseY = y;
    // Without a cursor model the interface tracks neither hover nor clicks.
    if (!m_interfaceActive || !m_cursor) return;

    m_cursor->SetPosition(Vector3(x, y, 0));
    m_cursor->UpdateTransform();

    bool changed = false;
    // A window hidden since it was entered is left too.
    if (m_hotWindow && (!m_hotWindow->IsVisible() || !m_hotWindow->HitTest(x, y))) {
        changed = m_hotWindow->OnMouseLeave(x, y);
        m_hotWindow = nullptr;
    }
    // The first enabled, visible element in layout order under the cursor becomes hot.
    // OnMouseEnter runs on every move over it, not only the first.
    for (const CPPtr<CPWindow>& element : m_elements) {
        if (!element->IsEnabled() || !element->IsVisible() || !element->HitTest(x, y)) continue;
        m_hotWindow = element;
        if (element->OnMouseEnter(x, y)) {
            RebuildBuffers();
            return;
        }
        // Only one element can be hot, even when elements overlap.
        break;
    }
    if (changed) RebuildBuffers();
}

void CPInterface::OnMouseDown(int button, float x, float y)
{
    // Presses go only to the hot window, and the mesh is rebuilt only when that window handles the
    // press.
    if (CPPtr<CPWindow> hot = m_hotWindow; hot && hot->OnMouseDown(button, x, y)) RebuildBuffers();
}

void CPInterface::OnMouseUp(int button, float x, float y)
{
    if (CPPtr<CPWindow> hot = m_hotWindow; hot && hot->OnMouseUp(button, x, y)) RebuildBuffers();
}

CPWindow* CPInterface::FindWindow(const std::string& name)
{
    CPPtr<CPWindow>* window = m_windows.Find(name);
    return window ? window->Get() : nullptr;
}

void CPInterface::ShowWindow(const std::string& name, bool visible)
{
    if (CPWindow* window = FindWindow(name)) {
        // A button shown again is drawn unlit: the cursor may be over it.
        window->SetVisible(visible);
        // The next Draw tests hover again, so a button shown or moved under the cursor lights up.
        m_hoverStale = true;
    }
}

void CPInterface::SetWindowPosition(const std::string& name, float x, float y)
{
    if (CPWindow* window = FindWindow(name)) {
        window->SetPosition(x, y);
        m_hoverStale = true;
    }
}

void CPInterface::GetWindowPosition(const std::string& name, float& x, float& y)
{
    // An unknown name leaves x and y unchanged.
    if (CPWindow* window = FindWindow(name)) {
        x = window->GetX();
        y = window->GetY();
    }
}

void CPInterface::SetText(const std::string& name, std::string_view text)
{
    SPTextElement* element = m_texts.Find(name);
    // An unknown text name, or no font manager, changes nothing.
    if (!element || !g_fontManager) return;
    CPPtr<CPRenderObject> written;
    g_fontManager->DrawText(written, element->textObject, element->x, element->y, element->font, text,
                            element->centred);
}

CPGameObject* CPInterface::FindCursor(const std::string& name)
{
    CPPtr<CPGameObject>* cursor = m_cursors.Find(name);
    return cursor ? cursor->Get() : nullptr;
}

void CPInterface::SetCursor(const std::string& name)
{
    // An unknown name leaves no cursor shown, and OnMouseMove then stops tracking hover and
    // clicks.
    if (m_cursor) m_cursor->SetVisible(false);
    m_cursorName = name;
    m_cursor = FindCursor(name);
    if (m_cursor) {
        m_cursor->SetVisible(true);
        m_cursor->SetPosition(Vector3(m_mouseX, m_mouseY, 0));
        m_cursor->UpdateTransform();
    }
}

void InterfaceMouseMove(float x, float y)
{
    if (CPScriptManager* scripts = GetScriptManager()) {
        char params[64];
        // Scripts get the position as fractions of the screen size. For example, x = 400 on an
        // 800-pixel screen is sent as 0.500000.
        std::snprintf(params, sizeof params, "%f,%f", x / static_cast<float>(screenWidth),
                      y / static_cast<float>(screenHeight));
        scripts->SendCommandByCategory("interface", "mouse_move", params);
    }
    // A script's handler may release an interface: walk a copy.
    const std::vector<CPInterface*> list = InterfaceList;
    for (CPInterface* face : list)
        if (std::find(InterfaceList.begin(), InterfaceList.end(), face) != InterfaceList.end()) face->OnMouseMove(x, y);
}

void InterfaceMouseDown(int button, float x, float y)
{
    // The list is copied, and each interface is checked again before use, as for mouse moves.
    const std::vector<CPInterface*> list = InterfaceList;
    for (CPInterface* face : list)
        if (std::find(InterfaceList.begin(), InterfaceList.end(), face) != InterfaceList.end())
            face->OnMouseDown(button, x, y);
}

void InterfaceMouseUp(int button, float x, float y)
{
    const std::vector<CPInterface*> list = InterfaceList;
    for (CPInterface* face : list)
        if (std::find(InterfaceList.begin(), InterfaceList.end(), face) != InterfaceList.end())
            face->OnMouseUp(button, x, y);
}
