#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/codec/EffectParser.h"
#include "platform/graphics/GraphicsTypes.h"

namespace plat {

class GraphicsDevice;
class Texture;
class ShaderProgram;

// Parameters and techniques are named by handles: their index, or
// kNoHandle for one that does not exist.
using EffectHandle = std::int32_t;
inline constexpr EffectHandle kNoHandle = -1;

enum class EffectParameterType { Texture };

struct EffectDesc {
    std::uint32_t parameters = 0;
    std::uint32_t techniques = 0;
};

struct EffectParameterDesc {
    std::string name;
    EffectParameterType type = EffectParameterType::Texture;
};

// A compiled effect in our language: texture parameters, techniques of
// passes that set device states, and per pass an optional GLSL program.
// Between Begin and End the passes of the selected technique are applied
// one at a time; Begin saves every state the technique sets and End puts
// them back, so drawing with an effect leaves the device as it found it.
class Effect {
public:
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    std::uint32_t AddRef();
    std::uint32_t Release();

    const EffectDesc& GetDesc() const { return m_desc; }
    EffectHandle GetParameterByName(const char* name) const;
    Result GetParameterDesc(EffectHandle parameter, EffectParameterDesc* desc) const;
    EffectHandle GetTechnique(std::uint32_t index) const;
    Result SetTechnique(EffectHandle technique);
    EffectHandle GetCurrentTechnique() const { return m_technique; }
    Result SetTexture(EffectHandle parameter, Texture* texture);
    Texture* GetTexture(EffectHandle parameter) const;

    // Flag of Begin: apply the passes without saving and restoring.
    static constexpr std::uint32_t DontSaveState = 1;
    Result Begin(std::uint32_t* passes, std::uint32_t flags);
    Result BeginPass(std::uint32_t pass);
    Result EndPass();
    Result End();

    // Nothing of an effect lives in the default pool; kept for the callers
    // that tell every resource of a reset.
    void OnLostDevice() {}
    void OnResetDevice() {}

private:
    friend Result CreateEffect(GraphicsDevice*, const void*, std::size_t, const char*, Effect**, std::string*);
    struct PassProgram {
        bool sets = false;
        ShaderProgram* program = nullptr;  // null: the generated pipeline
    };
    struct SavedState {
        EffectStateKind kind;
        int state;
        std::uint32_t index;
        std::uint32_t value;
    };

    Effect(GraphicsDevice* device, EffectSource source);
    ~Effect();
    void Apply(const EffectAssignment& a);
    void SaveStates();
    void RestoreStates();

    std::uint32_t m_refs = 1;
    GraphicsDevice* m_device;
    EffectSource m_source;
    EffectDesc m_desc;
    std::vector<Texture*> m_textures;                    // one reference each
    std::vector<std::vector<PassProgram>> m_programs;     // [technique][pass]
    EffectHandle m_technique = 0;

    bool m_begun = false;
    bool m_inPass = false;
    bool m_saving = false;
    std::vector<SavedState> m_saved;
    std::vector<Texture*> m_savedTextures;  // by stage, when saved; one reference each
    std::uint32_t m_savedTextureMask = 0;
    Material m_savedMaterial;
    bool m_materialSaved = false;
    ShaderProgram* m_savedProgram = nullptr;
    bool m_programSaved = false;
};

// Compiles an effect from the bytes of its file. sourceName names the file
// in error messages. On failure the errors read "<sourceName>(<line>):
// <what was expected>" and no effect is made. GLSL programs are compiled
// here, so a program that does not compile fails the effect.
Result CreateEffect(GraphicsDevice* device, const void* data, std::size_t size, const char* sourceName,
                    Effect** effect, std::string* errors);

}  // namespace plat
