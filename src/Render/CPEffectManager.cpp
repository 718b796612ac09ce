/*
 * Hands out compiled effects by the name asked for. Each name is compiled once on the current
 * device and cached as a raw pointer. When a name fails, GetEffect falls back to error.fx and then
 * to the built-in effect, so callers always get something drawable.
 */
#include "Render/CPEffectManager.h"

#include "core/CPLog.h"
#include "files/StringUtils.h"

CPEffectManager* g_effectManager = nullptr;

CPEffectManager::CPEffectManager()
{
    g_effectManager = this;
}

CPEffectManager::~CPEffectManager()
{
    m_effects.Clear();
    if (g_effectManager == this) g_effectManager = nullptr;
}

CPPtr<CPEffect> CPEffectManager::GetEffect(const std::string& name)
{
    if (CPEffect** found = m_effects.Find(name)) return *found;
    CPPtr<CPEffect> effect = new CPEffect(m_device);
    if (!effect->Load(name)) {
        // An empty name is reported as _default.fx.
        GetLog()->Write(kLogWarning, "The effect Data\\Effects\\%s cannot be used; %s is used in its place\n",
                        name.empty() ? "_default.fx" : NameForMessage(name).c_str(), kErrorEffect);
        effect = new CPEffect(m_device);
        if (!effect->Load(kErrorEffect)) effect->LoadBuiltIn();
    }
    m_effects[name] = effect.Get();
    return effect;
}

void CPEffectManager::RemoveEffect(CPEffect* effect)
{
    // Filed under the name asked for, which a fallback does not carry.
    m_effects.EraseValue(effect);
}
