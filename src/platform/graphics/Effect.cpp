/*
 * Runs a parsed effect against the device: CreateEffect parses the text, builds the Effect and
 * compiles one GLSL program per pass that names one. Begin, BeginPass, EndPass and End must be
 * called in that order. BeginPass replays a pass's state assignments through Apply and then sets
 * the pass's program. When saving is on, SaveStates records, before the first pass, the device
 * value of every state that any pass of the technique sets. RestoreStates writes those values back
 * at End. The effect is reference counted and holds one reference on each texture parameter, each
 * saved texture and program, and each compiled program.
 */
#include "platform/graphics/Effect.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/ShaderProgram.h"
#include "platform/graphics/Texture.h"

namespace plat {

// m_textures gets one null slot per texture parameter, and m_savedTextures one slot per texture
// stage.
Effect::Effect(GraphicsDevice* device, EffectSource source)
    : m_device(device), m_source(std::move(source)), m_textures(m_source.textures.size(), nullptr),
      m_savedTextures(kMaxTextureStages, nullptr)
{
    m_desc.parameters = static_cast<std::uint32_t>(m_source.textures.size());
    m_desc.techniques = static_cast<std::uint32_t>(m_source.techniques.size());
    // The programs table is shaped like the techniques: one PassProgram per pass, filled in later
    // by CreateEffect.
    m_programs.resize(m_source.techniques.size());
    for (std::size_t t = 0; t < m_source.techniques.size(); ++t) m_programs[t].resize(m_source.techniques[t].passes.size());
}

// The saved references are dropped without being restored, because the device may no longer exist.
Effect::~Effect()
{
    // The device may be gone by now: saved states are dropped, not restored.
    for (Texture* t : m_savedTextures)
        if (t) t->Release();
    if (m_savedProgram) m_savedProgram->Release();
    for (Texture* t : m_textures)
        if (t) t->Release();
    for (auto& passes : m_programs)
        for (PassProgram& p : passes)
            if (p.program) p.program->Release();
}

std::uint32_t Effect::AddRef()
{
    // The count starts at 1 for the creator.
    return ++m_refs;
}

std::uint32_t Effect::Release()
{
    const std::uint32_t left = --m_refs;
    // The object is deleted when the last reference goes, so the returned 0 is the only thing a
    // caller may still use.
    if (left == 0) delete this;
    return left;
}

EffectHandle Effect::GetParameterByName(const char* name) const
{
    if (!name) return kNoHandle;
    // A linear search that returns the first parameter with this exact name, or kNoHandle for a
    // null or unknown name.
    for (std::size_t i = 0; i < m_source.textures.size(); ++i)
        if (m_source.textures[i] == name) return static_cast<EffectHandle>(i);
    return kNoHandle;
}

Result Effect::GetParameterDesc(EffectHandle parameter, EffectParameterDesc* desc) const
{
    // Every parameter is a texture, so only the name varies.
    if (!desc || parameter < 0 || static_cast<std::size_t>(parameter) >= m_source.textures.size()) return ErrInvalidCall;
    desc->name = m_source.textures[parameter];
    desc->type = EffectParameterType::Texture;
    return Ok;
}

EffectHandle Effect::GetTechnique(std::uint32_t index) const
{
    // A technique handle is just its index; an index past the end gives kNoHandle.
    return index < m_source.techniques.size() ? static_cast<EffectHandle>(index) : kNoHandle;
}

Result Effect::SetTechnique(EffectHandle technique)
{
    // The technique cannot change between Begin and End, because SaveStates recorded the states of
    // the technique selected at Begin.
    if (technique < 0 || static_cast<std::size_t>(technique) >= m_source.techniques.size() || m_begun)
        return ErrInvalidCall;
    m_technique = technique;
    return Ok;
}

Result Effect::SetTexture(EffectHandle parameter, Texture* texture)
{
    if (parameter < 0 || static_cast<std::size_t>(parameter) >= m_textures.size()) return ErrInvalidCall;
    // The new texture is referenced before the old one is released, so setting the same texture
    // again never frees it.
    if (texture) texture->AddRef();
    if (m_textures[parameter]) m_textures[parameter]->Release();
    m_textures[parameter] = texture;
    return Ok;
}

Texture* Effect::GetTexture(EffectHandle parameter) const
{
    if (parameter < 0 || static_cast<std::size_t>(parameter) >= m_textures.size()) return nullptr;
    return m_textures[parameter];
}

Result Effect::Begin(std::uint32_t* passes, std::uint32_t flags)
{
    if (!passes || !m_device || m_begun) return ErrInvalidCall;
    *passes = static_cast<std::uint32_t>(m_source.techniques[m_technique].passes.size());
    m_begun = true;
    m_saving = !(flags & DontSaveState);
    // States are saved before any pass is applied, so the saved values are the device's values
    // from before the effect ran.
    if (m_saving) SaveStates();
    return Ok;
}

Result Effect::BeginPass(std::uint32_t pass)
{
    const EffectTechnique& technique = m_source.techniques[m_technique];
    if (!m_begun || m_inPass || pass >= technique.passes.size()) return ErrInvalidCall;
    m_inPass = true;
    // Assignments are applied in their order in the pass, so a later assignment to the same state
    // wins.
    for (const EffectAssignment& a : technique.passes[pass].assignments) Apply(a);
    const PassProgram& program = m_programs[m_technique][pass];
    // A pass with no program assignment leaves the device's program as it is. A pass whose
    // assignments name no program still sets, and then clears the device's program.
    if (program.sets) m_device->SetProgram(program.program);
    return Ok;
}

Result Effect::EndPass()
{
    if (!m_inPass) return ErrInvalidCall;
    // States set by the pass stay on the device until the next pass or End.
    m_inPass = false;
    return Ok;
}

Result Effect::End()
{
    if (!m_begun) return ErrInvalidCall;
    // Restoring happens only if Begin saved, so with DontSaveState the last pass's states remain.
    if (m_saving) RestoreStates();
    m_begun = m_inPass = m_saving = false;
    return Ok;
}

void Effect::Apply(const EffectAssignment& a)
{
    GraphicsDevice* d = m_device;
    switch (a.kind) {
    case EffectStateKind::Render: d->SetRenderState(static_cast<RenderState>(a.state), a.value); break;
    case EffectStateKind::Stage: d->SetTextureStageState(a.index, static_cast<StageState>(a.state), a.value); break;
    case EffectStateKind::Sampler: d->SetSamplerState(a.index, static_cast<SamplerState>(a.state), a.value); break;
    // A negative texture index binds no texture to the stage.
    case EffectStateKind::Texture: d->SetTexture(a.index, a.texture >= 0 ? m_textures[a.texture] : nullptr); break;
    case EffectStateKind::LightEnable: d->LightEnable(a.index, a.value != 0); break;
    case EffectStateKind::MaterialDiffuse:
    case EffectStateKind::MaterialAmbient:
    case EffectStateKind::MaterialSpecular:
    case EffectStateKind::MaterialEmissive:
    // Material fields are set one at a time: the current material is read, one field is replaced
    // and the material is written back.
    case EffectStateKind::MaterialPower: {
        Material m = d->GetMaterial();
        if (a.kind == EffectStateKind::MaterialDiffuse) m.diffuse = a.color;
        if (a.kind == EffectStateKind::MaterialAmbient) m.ambient = a.color;
        if (a.kind == EffectStateKind::MaterialSpecular) m.specular = a.color;
        if (a.kind == EffectStateKind::MaterialEmissive) m.emissive = a.color;
        // The power arrives as the bit pattern of a float in the integer value.
        if (a.kind == EffectStateKind::MaterialPower) m.power = BitsFloat(a.value);
        d->SetMaterial(m);
        break;
    }
    case EffectStateKind::VertexProgram:
    // Nothing happens here, because BeginPass sets the vertex and pixel programs together as one
    // compiled program.
    case EffectStateKind::PixelProgram: break;  // set once per pass, as a pair
    }
}

void Effect::SaveStates()
{
    GraphicsDevice* d = m_device;
    m_saved.clear();
    // Every pass of the technique is scanned, so a state set only by a later pass is still
    // captured before the first pass runs.
    for (const EffectPass& pass : m_source.techniques[m_technique].passes) {
        for (const EffectAssignment& a : pass.assignments) {
            switch (a.kind) {
            case EffectStateKind::Texture:
                // The mask keeps only the first save per stage: the bit index is the stage number.
                // It is emptied again only by RestoreStates.
                if (!(m_savedTextureMask & (1u << a.index))) {
                    m_savedTextureMask |= 1u << a.index;
                    m_savedTextures[a.index] = d->GetTexture(a.index);
                    if (m_savedTextures[a.index]) m_savedTextures[a.index]->AddRef();
                }
                continue;
            case EffectStateKind::MaterialDiffuse:
            case EffectStateKind::MaterialAmbient:
            case EffectStateKind::MaterialSpecular:
            case EffectStateKind::MaterialEmissive:
            case EffectStateKind::MaterialPower:
                // The whole material is saved once, whichever of its fields the technique sets.
                if (!m_materialSaved) m_savedMaterial = d->GetMaterial();
                m_materialSaved = true;
                continue;
            case EffectStateKind::VertexProgram:
            case EffectStateKind::PixelProgram:
                if (!m_programSaved) {
                    m_savedProgram = d->GetProgram();
                    // The saved program is referenced so it stays alive until End sets it back.
                    if (m_savedProgram) m_savedProgram->AddRef();
                }
                m_programSaved = true;
                continue;
            default: break;
            }
            // States already recorded are skipped, so each state is saved once, with its value
            // from before Begin.
            const bool known = std::any_of(m_saved.begin(), m_saved.end(), [&](const SavedState& s) {
                return s.kind == a.kind && s.state == a.state && s.index == a.index;
            });
            if (known) continue;
            SavedState s{a.kind, a.state, a.index, 0};
            if (a.kind == EffectStateKind::Render) s.value = d->GetRenderState(static_cast<RenderState>(a.state));
            if (a.kind == EffectStateKind::Stage)
                s.value = d->GetTextureStageState(a.index, static_cast<StageState>(a.state));
            if (a.kind == EffectStateKind::Sampler)
                s.value = d->GetSamplerState(a.index, static_cast<SamplerState>(a.state));
            // A light's enable flag is stored as 1 or 0 in the generic value.
            if (a.kind == EffectStateKind::LightEnable) s.value = d->GetLightEnable(a.index) ? 1 : 0;
            m_saved.push_back(s);
        }
    }
}

void Effect::RestoreStates()
{
    GraphicsDevice* d = m_device;
    // Saved states are written back through Apply in the reverse of the order in which they were
    // saved.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        EffectAssignment a;
        a.kind = it->kind;
        a.state = it->state;
        a.index = it->index;
        a.value = it->value;
        Apply(a);
    }
    m_saved.clear();
    // Each stage whose bit is in the mask gets its saved texture back, and the reference taken at
    // save time is dropped.
    for (std::uint32_t i = 0; i < kMaxTextureStages; ++i) {
        if (!(m_savedTextureMask & (1u << i))) continue;
        d->SetTexture(i, m_savedTextures[i]);
        if (m_savedTextures[i]) m_savedTextures[i]->Release();
        m_savedTextures[i] = nullptr;
    }
    m_savedTextureMask = 0;
    if (m_materialSaved) d->SetMaterial(m_savedMaterial);
    m_materialSaved = false;
    if (m_programSaved) {
        // The saved program, even a null one, is set back, and its reference is then released.
        d->SetProgram(m_savedProgram);
        if (m_savedProgram) m_savedProgram->Release();
        m_savedProgram = nullptr;
    }
    m_programSaved = false;
}

Result CreateEffect(GraphicsDevice* device, const void* data, std::size_t size, const char* sourceName, Effect** effect,
                    std::string* errors)
{
    if (!effect) return ErrInvalidCall;
    *effect = nullptr;
    const std::string name = sourceName ? sourceName : "effect";
    std::string error;
    EffectSource source;
    // Null data parses as empty text, whatever size is passed.
    const std::string_view text(data ? static_cast<const char*>(data) : "", data ? size : 0);
    if (!ParseEffect(text, name, source, error)) {
        if (errors) *errors = error;
        return ErrInvalidCall;
    }
    auto* e = new Effect(device, std::move(source));
    const EffectSource& s = e->m_source;
    for (std::size_t t = 0; t < s.techniques.size(); ++t) {
        for (std::size_t p = 0; p < s.techniques[t].passes.size(); ++p) {
            // In each pass, the last vertex and the last pixel program assignment win. The line of
            // the first program assignment is used in errors.
            int vertex = -1, pixel = -1, line = 0;
            bool sets = false;
            for (const EffectAssignment& a : s.techniques[t].passes[p].assignments) {
                if (a.kind == EffectStateKind::VertexProgram) vertex = a.program;
                if (a.kind == EffectStateKind::PixelProgram) pixel = a.program;
                if (a.kind == EffectStateKind::VertexProgram || a.kind == EffectStateKind::PixelProgram) {
                    sets = true;
                    if (!line) line = a.line;
                }
            }
            Effect::PassProgram& pp = e->m_programs[t][p];
            pp.sets = sets;
            // A pass with no program to compile keeps a null program, and its sets flag decides
            // whether BeginPass clears the device's program.
            if (vertex < 0 && pixel < 0) continue;
            if (!device) {
                error = name + "(" + std::to_string(line) + "): GLSL programs need a graphics device";
                break;
            }
            // "#line" makes the compiler's line numbers the effect file's.
            auto half = [&](int index) {
                // Each half gets a "#line" directive carrying its line in the effect file; a
                // missing half stays empty and is passed as null.
                return index < 0 ? std::string() : "#line " + std::to_string(s.programs[index].line) + "\n" + s.programs[index].glsl;
            };
            const std::string vs = half(vertex), fs = half(pixel);
            std::string log;
            // The device compiles both halves of the pass together into one program stored in the
            // pass's slot.
            if (Failed(device->CreateProgram(vs.empty() ? nullptr : vs.c_str(), fs.empty() ? nullptr : fs.c_str(),
                                             &pp.program, &log))) {
                error = name + "(" + std::to_string(line) + "): the GLSL programs of this pass do not compile: " + log;
                break;
            }
        }
        if (!error.empty()) break;
    }
    if (!error.empty()) {
        if (errors) *errors = error;
        // Releasing the half-built effect also releases every program already compiled for earlier
        // passes.
        e->Release();
        return ErrInvalidCall;
    }
    *effect = e;
    return Ok;
}

}  // namespace plat
