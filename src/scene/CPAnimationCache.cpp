/*
 * Keeps one global map from animation name to a raw animation pointer. The constructor installs
 * the cache as g_animationCache, and the destructor clears the map and uninstalls it only if it is
 * still the one installed. Animations file and unfile themselves from their own constructor and
 * destructor. Get looks an animation up, making one if missing, and loads it in both cases.
 */
#include "scene/CPAnimationCache.h"

#include "scene/CPAnimation.h"

CPAnimationCache* g_animationCache = nullptr;

CPAnimationCache::CPAnimationCache()
{
    g_animationCache = this;
}

CPAnimationCache::~CPAnimationCache()
{
    m_animations.Clear();
    // Another cache constructed later may already be the global; only a cache that is still
    // installed clears the global.
    if (g_animationCache == this) g_animationCache = nullptr;
}

bool CPAnimationCache::Get(CPPtr<CPAnimation>& out, const std::string& name, CPFileReader& reader, float scale)
{
    CPPtr<CPAnimation> animation = Find(name);
    const bool made = !animation;
    // The new animation registers itself under name in its constructor, because the name is not
    // empty.
    if (made) animation = new CPAnimation(name);
    out = nullptr;
    // A found animation is loaded again as well; its frames change only when the whole load
    // succeeds.
    if (!animation->Load(reader, scale)) {
        // Refused data names nothing, though the object lingers until the
        // next collection.
        if (made) Unregister(animation.Get());
        return false;
    }
    out = animation;
    return true;
}

CPAnimation* CPAnimationCache::Find(const std::string& name)
{
    CPAnimation** entry = m_animations.Find(name);
    return entry ? *entry : nullptr;
}

void CPAnimationCache::Register(CPAnimation* animation)
{
    // A later animation of the same name replaces the entry, and the earlier one's Unregister then
    // leaves it in place because of the pointer check.
    m_animations[animation->name] = animation;
}

void CPAnimationCache::Unregister(CPAnimation* animation)
{
    CPAnimation** entry = m_animations.Find(animation->name);
    if (entry && *entry == animation) m_animations.Erase(animation->name);
}
