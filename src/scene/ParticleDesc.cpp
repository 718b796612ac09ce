/*
 * Gives ParticleDesc its copy and destruction. A copy duplicates the fields up to the fade flag
 * with CopyFields and rebuilds the chain through CopyChain, leaving the callback empty. Chains are
 * always freed through DestroyChain.
 */
#include "scene/ParticleDesc.h"

#include <utility>

namespace {

// Copies the plain fields only. The chain, callback and callback object are left to the caller.
void CopyFields(ParticleDesc& to, const ParticleDesc& from)
{
    to.batchName = from.batchName;
    to.position = from.position;
    to.velocity = from.velocity;
    to.acceleration = from.acceleration;
    to.size = from.size;
    to.sizeChange = from.sizeChange;
    to.lifetime = from.lifetime;
    to.fade = from.fade;
}

}  // namespace

std::unique_ptr<ParticleDesc> ParticleDesc::CopyChain(const ParticleDesc* chain)
{
    std::unique_ptr<ParticleDesc> head;
    // tail points at the unique_ptr to fill next, so the copy is built from the front without
    // recursion.
    std::unique_ptr<ParticleDesc>* tail = &head;
    for (const ParticleDesc* link = chain; link; link = link->chained.get()) {
        *tail = std::make_unique<ParticleDesc>();
        CopyFields(**tail, *link);
        tail = &(*tail)->chained;
    }
    return head;
}

ParticleDesc::ParticleDesc(const ParticleDesc& other)
{
    CopyFields(*this, other);
    chained = CopyChain(other.chained.get());
}

ParticleDesc& ParticleDesc::operator=(const ParticleDesc& other)
{
    if (this == &other) return *this;
    // The chain is copied before *this changes, so a throw in that copy leaves *this intact.
    std::unique_ptr<ParticleDesc> chain = CopyChain(other.chained.get());
    CopyFields(*this, other);
    DestroyChain(chained);
    chained = std::move(chain);
    callback = nullptr;
    callbackObject = nullptr;
    return *this;
}

ParticleDesc::~ParticleDesc()
{
    DestroyChain(chained);
}

void DestroyChain(std::unique_ptr<ParticleDesc>& chain)
{
    // Each assignment moves the next link out before the old link is freed. The freed link's chain
    // is then null, so its own destructor has nothing left to walk.
    std::unique_ptr<ParticleDesc> link = std::move(chain);
    while (link) link = std::move(link->chained);
}
