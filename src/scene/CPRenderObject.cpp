/*
 * A mesh part that keeps model-space vertices and a world-space copy moved by its owner's world
 * matrix. Fill writes the world copy, passed through any vertex effects, into the shared frame
 * buffer. Bake instead hands the part to named static buffers and drops its geometry; Fill and
 * TransformVertices then do nothing. The part owns its effects, deletes them, and clones them on
 * copy.
 */
#include "scene/CPRenderObject.h"

#include <algorithm>

#include "core/CPLog.h"
#include "game/CPGameObject.h"
#include "platform/math/Matrix.h"
#include "scene/CPVertexEffect.h"

CPRenderObject::CPRenderObject(CPGameObject* owner)
{
    m_owner = owner;
}

CPRenderObject::~CPRenderObject()
{
    for (CPVertexEffect* effect : m_effects) delete effect;
}

void CPRenderObject::Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex)
{
    // A baked part is drawn from its static buffers, so it writes nothing here.
    if (m_staticState != 0) return;
    if (m_worldVertices.size() != m_localVertices.size()) {
        // The world copy is made at the first fill, not at load: most parts
        // are baked and never need one.
        m_worldVertices = m_localVertices;
        TransformVertices();
    }
    if (m_worldVertices.empty()) return;

    // When the owner reports its bounds valid, the world vertices are recomputed from its matrix
    // and the flag is cleared, so each such report costs one transform.
    if (m_owner && m_owner->IsBoundsValid()) {
        TransformVertices();
        m_owner->SetBoundsValid(false);
    }

    const auto count = static_cast<std::uint32_t>(m_worldVertices.size());
    if (m_effects.empty()) {
        std::copy(m_worldVertices.begin(), m_worldVertices.end(), vertices);
    } else {
        // The static initialiser makes this log line appear only once per run.
        [[maybe_unused]] static const bool noted = (GetLog()->Write(kLogVerbose, "First vertex effect drawn\n"), true);
        // The first effect reads the world copy and writes into the frame buffer; each later
        // effect rewrites that buffer in place, so effects apply in the order they were added.
        m_effects.front()->Apply(vertices, m_worldVertices.data(), count);
        for (std::size_t i = 1; i < m_effects.size(); ++i) m_effects[i]->Apply(vertices, vertices, count);
    }
    // Indices are local to the part; adding firstVertex places them at the part's slot in the
    // shared buffer.
    for (std::size_t i = 0; i < m_indices.size(); ++i)
        indices[i] = static_cast<std::uint16_t>(m_indices[i] + firstVertex);
}

void CPRenderObject::TransformVertices()
{
    if (m_staticState != 0 || !m_owner) return;
    const plat::Matrix& world = m_owner->GetWorldMatrix();
    // The smaller count guards against local and world vertex lists of different lengths.
    const std::size_t count = std::min(m_localVertices.size(), m_worldVertices.size());
    for (std::size_t i = 0; i < count; ++i) {
        m_worldVertices[i].position = plat::Vec3TransformCoord(m_localVertices[i].position, world);
        m_worldVertices[i].normal = plat::Vec3TransformNormal(m_localVertices[i].normal, world);
    }
}

void CPRenderObject::CopyFrom(CPPtr<CPRenderObject> source)
{
    if (!source || source.Get() == this) return;
    const CPRenderObject& from = *source;
    m_owner = from.m_owner;
    m_localVertices = from.m_localVertices;
    m_worldVertices = from.m_worldVertices;
    m_indices = from.m_indices;
    m_material = from.m_material;
    m_staticState = from.m_staticState;
    // Buffer references are copied only from a baked source, so copying an unbaked part keeps this
    // part's old buffer name and pointer.
    if (m_staticState != 0) {
        m_staticBufferName = from.m_staticBufferName;
        m_staticBuffers = from.m_staticBuffers;
    }
    m_hasEffects = from.m_hasEffects;
    for (CPVertexEffect* effect : m_effects) delete effect;
    m_effects.clear();
    // Effects are cloned, not shared, because each part deletes its own effects in the destructor.
    for (CPVertexEffect* effect : from.m_effects) m_effects.push_back(effect->Clone());
}

void CPRenderObject::AddEffect(CPVertexEffect* effect)
{
    if (!effect) return;
    m_effects.push_back(effect);
    m_hasEffects = true;
}

void CPRenderObject::Bake(const std::string& bufferName, CPMeshBuffers* buffers)
{
    m_staticBufferName = bufferName;
    m_staticBuffers = buffers;
    m_staticState = 1;
    // Emptying the vectors makes GetVertexCount and GetIndexCount report 0 for a baked part.
    m_localVertices = {};
    m_worldVertices = {};
    m_indices = {};
}
