#pragma once
#include <cstdint>

#include "Render/CPRenderable.h"

class CPGameObject;

// What a game object draws, as the render queue batches it (the queue's
// side is CPRenderable), with the object it draws for.
class CPDrawable : public CPRenderable {
public:
    // The game object it draws for; not counted, the owner holds it.
    void SetOwner(CPGameObject* owner) { m_owner = owner; }
    CPGameObject* GetOwner() const { return m_owner; }

protected:
    CPGameObject* m_owner = nullptr;
};
