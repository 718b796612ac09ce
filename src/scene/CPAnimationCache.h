#pragma once
#include <string>

#include "core/CPPtr.h"
#include "core/CPStringMap.h"

class CPAnimation;
class CPFileReader;

// Names the loaded vertex-frame animations so that every copy of a model
// shares them. Holds no reference: an animation lives as long as an
// animated object holds it, and files and unfiles itself.
class CPAnimationCache {
public:
    CPAnimationCache();
    virtual ~CPAnimationCache();
    CPAnimationCache(const CPAnimationCache&) = delete;
    CPAnimationCache& operator=(const CPAnimationCache&) = delete;

    // The animation of that name, made when missing, loaded from the
    // reader in both cases, so that the reader always advances past one
    // animation's data. False (out empty) when the data is refused.
    bool Get(CPPtr<CPAnimation>& out, const std::string& name, CPFileReader& reader, float scale);

    CPAnimation* Find(const std::string& name);
    void Register(CPAnimation* animation);
    // Removes the entry only while it names this animation.
    void Unregister(CPAnimation* animation);
    std::size_t GetCount() const { return m_animations.Size(); }

private:
    CPStringMap<CPAnimation*> m_animations{100};
};

extern CPAnimationCache* g_animationCache;
