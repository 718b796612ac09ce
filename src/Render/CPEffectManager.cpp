#include "Render/CPEffectManager.h"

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
