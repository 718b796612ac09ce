/*
 * Holds one compiled effect and feeds its texture slots. Load reads Data\Effects\<name>, falling
 * back to _default.fx, and LoadBuiltIn compiles a fixed source that needs no file. Compile
 * replaces the current effect only on success and collects the handles named tex0, tex1 and so on
 * in order. SetTextures binds a texture block's entries to those handles by index. Device loss and
 * reset are passed on to the platform effect, and the destructor removes the effect from
 * g_effectManager before releasing it.
 */
#include "Render/CPEffect.h"

#include <cstdio>
#include <cstring>

#include "core/CPLog.h"
#include "files/CPFileReader.h"
#include "files/StringUtils.h"
#include "Render/CPEffectManager.h"
#include "Render/CPTextureBlock.h"

namespace {

const char* const kEffectFolder = "Data\\Effects\\";

// The same look as "error.fx": unmistakable, and needing nothing.
const char* const kBuiltInEffect = R"(
technique builtIn {
    pass p0 {
        Lighting = false;
        AlphaBlendEnable = false;
        AlphaTestEnable = false;
        TextureFactor = 0xffff00ff;
        Texture[0] = null;
        ColorOp[0] = SelectArg1; ColorArg1[0] = TFactor;
        AlphaOp[0] = SelectArg1; AlphaArg1[0] = TFactor;
        ColorOp[1] = Disable; AlphaOp[1] = Disable;
    }
}
)";

}  // namespace

CPEffect::~CPEffect()
{
    // The manager drops its pointer first, so the effect is no longer reachable through the
    // manager once it is released.
    if (g_effectManager) g_effectManager->RemoveEffect(this);
    if (m_effect) m_effect->Release();
}

void CPEffect::OnLostDevice()
{
    if (m_effect) m_effect->OnLostDevice();
}

void CPEffect::OnResetDevice()
{
    if (m_effect) m_effect->OnResetDevice();
}

// On failure the previous effect and its handles stay as they were, and false is returned.
bool CPEffect::Compile(const std::uint8_t* data, std::size_t size, const std::string& sourceName)
{
    std::string errors;
    plat::Effect* effect = nullptr;
    const plat::Result r = plat::CreateEffect(m_device, data, size, sourceName.c_str(), &effect, &errors);
    if (plat::Failed(r)) {
        LogPlatformError("Render\\PEffect", __LINE__, "CreateEffect", errors.c_str());
        return false;
    }
    if (m_effect) m_effect->Release();
    m_effect = effect;
    m_effect->SetTechnique(m_effect->GetTechnique(0));
    m_textureHandles.clear();
    // Collection stops at the first name that is missing. For example, tex0, tex1 and tex3 yield
    // only tex0 and tex1, and tex3 is never bound.
    for (int i = 0;; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "tex%d", i);
        const plat::EffectHandle handle = m_effect->GetParameterByName(name);
        if (handle == plat::kNoHandle) break;
        m_textureHandles.push_back(handle);
    }
    return true;
}

bool CPEffect::Load(const std::string& name)
{
    // The name is recorded even when neither file loads.
    m_name = name;
    const std::string path = kEffectFolder + name;
    CPFileReader reader(path, false);
    // The path of the file actually used becomes the source name passed to the compiler.
    if (SUCCEEDED(reader.Load())) return Compile(reader.GetData(), reader.GetDataSize(), path);
    const std::string fallback = std::string(kEffectFolder) + "_default.fx";
    CPFileReader defaultReader(fallback, false);
    if (FAILED(defaultReader.Load())) {
        // No name asks for the default itself: that is the file to name.
        if (name.empty())
            GetLog()->Write(kLogWarning, "The default effect %s, which a material that names no effect takes, could "
                            "not be read\n", fallback.c_str());
        else
            GetLog()->Write(kLogWarning, "The effect %s could not be read, nor %s in its place\n",
                            NameForMessage(path).c_str(), fallback.c_str());
        // Both files failing leaves any earlier compiled effect in place.
        return false;
    }
    // No name asks for the default, and says nothing.
    if (!name.empty())
        GetLog()->Write(kLogWarning, "The effect %s could not be read; %s is used in its place\n",
                        NameForMessage(path).c_str(), fallback.c_str());
    return Compile(defaultReader.GetData(), defaultReader.GetDataSize(), fallback);
}

bool CPEffect::LoadBuiltIn()
{
    // The source comes from memory, so this works when both effect files are missing.
    return Compile(reinterpret_cast<const std::uint8_t*>(kBuiltInEffect), std::strlen(kBuiltInEffect),
                   "built-in effect");
}

void CPEffect::SetTextures(CPTextureBlock* block)
{
    if (!m_effect || !block) return;
    // Only as many slots as both the handles and the block allow are bound. A null entry in the
    // block clears its slot, and slots beyond the block's count keep whatever was set before.
    for (std::size_t i = 0; i < m_textureHandles.size() && static_cast<std::int32_t>(i) < block->GetCount(); ++i) {
        CPTexture* texture = block->GetTexture(static_cast<std::int32_t>(i));
        m_effect->SetTexture(m_textureHandles[i], texture ? texture->GetTexture() : nullptr);
    }
}
