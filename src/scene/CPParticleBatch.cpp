#include "scene/CPParticleBatch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/CPGlobalTimer.h"
#include "Render/CPPerspectiveCamera.h"
#include "scene/CPParticlesManager.h"

std::uint32_t LowByteOf(float v)
{
    // The common case first: a colour value in range.
    if (v >= 0 && v < 65536.0f) return static_cast<std::uint32_t>(v) & 0xff;
    if (std::isnan(v)) return 0;
    // Beyond ±2^31 the low byte of the truncation means nothing anyway.
    const double clamped = std::clamp(static_cast<double>(v), -2147483648.0, 2147483647.0);
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(clamped)) & 0xff;
}

namespace {

// LowByteOf with its common case inlined: a colour value in range.
inline std::uint32_t FastLowByte(float v)
{
    if (v >= 0 && v < 65536.0f) return static_cast<std::uint32_t>(v) & 0xff;
    return LowByteOf(v);
}

// LowByteOf for a value known to lie above −1 and below 2^31, such as a
// ramp between keys of 0 to 1 times 255: truncation toward zero gives 0
// for (−1, 0), as LowByteOf does, with no test.
inline std::uint32_t InRangeLowByte(float v)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) & 0xff;
}

// Where life fraction f falls on the ramp: between keys a and b, t of the
// way. Before the first key, at the first; at or past the end, or with no
// fraction at all (a particle of no lifetime), at the last.
struct KeySpan {
    const ParticleColorKey* a;
    const ParticleColorKey* b;
    float t;
};

inline KeySpan SpanAt(const std::vector<ParticleColorKey>& keys, float f)
{
    const std::size_t n = keys.size() - 1;
    if (n == 0 || f <= 0) return {&keys.front(), &keys.front(), 0};
    if (!(f < 1)) return {&keys.back(), &keys.back(), 0};
    const float scaled = static_cast<float>(n) * f;
    const std::size_t i = std::min(static_cast<std::size_t>(scaled), n - 1);
    return {&keys[i], &keys[i + 1], scaled - static_cast<float>(i)};
}

template <std::uint32_t (*Byte)(float)>
inline std::uint32_t ColourOf(const KeySpan& k)
{
    return Byte((k.a->alpha + (k.b->alpha - k.a->alpha) * k.t) * 255) << 24 |
           Byte((k.a->red + (k.b->red - k.a->red) * k.t) * 255) << 16 |
           Byte((k.a->green + (k.b->green - k.a->green) * k.t) * 255) << 8 |
           Byte((k.a->blue + (k.b->blue - k.a->blue) * k.t) * 255);
}

inline float SizeOf(const KeySpan& k)
{
    return k.a->size + (k.b->size - k.a->size) * k.t;
}

bool WithinZeroToOne(float v)
{
    return v >= 0 && v <= 1;
}

}  // namespace

Particle::Particle(const Particle& other)
    : position(other.position),
      lastDrawnPosition(other.lastDrawnPosition),
      velocity(other.velocity),
      acceleration(other.acceleration),
      sizeChange(other.sizeChange),
      size(other.size),
      age(other.age),
      lifetime(other.lifetime),
      fade(other.fade),
      cellRate(other.cellRate),
      chained(ParticleDesc::CopyChain(other.chained.get())),
      callback(other.callback),
      callbackObject(other.callbackObject),
      spawnPosition(other.spawnPosition)
{
}

Particle& Particle::operator=(const Particle& other)
{
    if (this != &other) {
        Particle copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Particle::~Particle()
{
    DestroyChain(chained);
}

std::size_t CPParticleBatch::DrawnCount() const
{
    return std::min(m_particles.size(), kMaxDrawn);
}

std::int32_t CPParticleBatch::GetVertexCount()
{
    return static_cast<std::int32_t>(4 * DrawnCount());
}

std::int32_t CPParticleBatch::GetIndexCount()
{
    return static_cast<std::int32_t>(6 * DrawnCount());
}

void CPParticleBatch::SetGrid(std::int32_t columns, std::int32_t rows, std::int32_t extra)
{
    m_gridExtra = extra;
    m_hasGrid = false;
    m_gridColumns = m_gridRows = m_cellCount = 1;
    m_cellWidth = m_cellHeight = 1;
    m_cellU.clear();
    m_cellV.clear();
    // Missing counts read as 0; such a line, or an absurd one, gets no grid.
    if (columns < 1 || rows < 1 || (columns == 1 && rows == 1)) return;
    if (static_cast<std::int64_t>(columns) * rows > kMaxCells) return;
    m_hasGrid = true;
    m_gridColumns = columns;
    m_gridRows = rows;
    m_cellCount = columns * rows;
    m_cellWidth = 1.0f / columns;
    m_cellHeight = 1.0f / rows;
    m_cellU.resize(static_cast<std::size_t>(m_cellCount));
    m_cellV.resize(static_cast<std::size_t>(m_cellCount));
    // Row by row from the top left.
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < columns; ++c) {
            m_cellU[static_cast<std::size_t>(r * columns + c)] = static_cast<float>(c) / columns;
            m_cellV[static_cast<std::size_t>(r * columns + c)] = static_cast<float>(r) / rows;
        }
    }
}

void CPParticleBatch::CellOffsets(std::int32_t k, float& u, float& v) const
{
    u = m_cellU[static_cast<std::size_t>(k)];
    v = m_cellV[static_cast<std::size_t>(k)];
}

void CPParticleBatch::AddColorKey(const ParticleColorKey& key)
{
    m_colorKeys.push_back(key);
    m_keyed = true;
    // A ramp between keys of 0 to 1 stays within them (to a rounding), so
    // its bytes need no range test; any other key, or one that is no
    // number, takes the tested conversion for the whole batch.
    if (!WithinZeroToOne(key.alpha) || !WithinZeroToOne(key.red) || !WithinZeroToOne(key.green) ||
        !WithinZeroToOne(key.blue))
        m_keysInRange = false;
}

void CPParticleBatch::EvaluateColorKeys(float f, std::uint32_t& colour, float& size) const
{
    if (m_colorKeys.empty()) {
        colour = 0xffffffff;
        return;
    }
    const KeySpan span = SpanAt(m_colorKeys, f);
    colour = ColourOf<FastLowByte>(span);
    size = SizeOf(span);
}

void CPParticleBatch::AddParticle(const Particle& particle)
{
    Particle& added = m_particles.emplace_back(particle);
    added.lastDrawnPosition = added.position;
    added.cellRate = static_cast<float>(m_cellCount) / added.lifetime;
    m_holdsParticles = true;
}

void CPParticleBatch::ClearParticles()
{
    m_particles.clear();
    m_holdsParticles = false;
}

void CPParticleBatch::UpdateParticles()
{
    const float dt = g_frameTime;
    // Survivors are moved down over the dead ones as the walk goes. A
    // chained particle spawned into this batch lands at the end and is
    // walked too; the vector may move then, so no reference is kept across
    // a spawn or a callback.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_particles.size(); ++i) {
        {
            Particle& p = m_particles[i];
            p.velocity.x += p.acceleration.x * dt;
            p.velocity.y += p.acceleration.y * dt;
            p.velocity.z += p.acceleration.z * dt;
            p.position.x += p.velocity.x * dt;
            p.position.y += p.velocity.y * dt;
            p.position.z += p.velocity.z * dt;
            p.size += p.sizeChange * dt;
        }
        if (m_particles[i].chained && m_particles[i].lifetime * 0.5f < m_particles[i].age) {
            std::unique_ptr<ParticleDesc> chained = std::move(m_particles[i].chained);
            chained->position = chained->position + m_particles[i].position;
            if (g_particlesManager) g_particlesManager->Spawn(*chained);
            DestroyChain(chained);
        }
        if (m_particles[i].age > m_particles[i].lifetime) continue;
        m_particles[i].age += dt;
        if (m_particles[i].callback) {
            // The callback may spawn into this batch and so move the vector:
            // it works on the particle taken out meanwhile.
            Particle p = std::move(m_particles[i]);
            p.callback(p.callbackObject.Get(), p);
            m_particles[i] = std::move(p);
        }
        if (kept != i) m_particles[kept] = std::move(m_particles[i]);
        ++kept;
    }
    m_particles.resize(kept);
    if (m_particles.empty()) m_holdsParticles = false;
}

void CPParticleBatch::Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex)
{
    // Squares face the game camera; before there is one, the world's x and y.
    plat::Vec3 right{1, 0, 0}, up{0, 1, 0};
    if (g_gameCamera) {
        const plat::Matrix& inverseView = g_gameCamera->GetInverseView();
        right = {inverseView.m[0][0], inverseView.m[0][1], inverseView.m[0][2]};
        up = {inverseView.m[1][0], inverseView.m[1][1], inverseView.m[1][2]};
    }
    // The batch's own choices are made here once, not for every particle.
    const Colouring how = !m_keyed ? Colouring::Fade : m_keysInRange ? Colouring::KeysInRange : Colouring::Keys;
    switch (how) {
    case Colouring::Fade:
        return m_hasGrid ? FillQuads<Colouring::Fade, true>(vertices, indices, firstVertex, right, up)
                         : FillQuads<Colouring::Fade, false>(vertices, indices, firstVertex, right, up);
    case Colouring::KeysInRange:
        return m_hasGrid ? FillQuads<Colouring::KeysInRange, true>(vertices, indices, firstVertex, right, up)
                         : FillQuads<Colouring::KeysInRange, false>(vertices, indices, firstVertex, right, up);
    case Colouring::Keys:
        return m_hasGrid ? FillQuads<Colouring::Keys, true>(vertices, indices, firstVertex, right, up)
                         : FillQuads<Colouring::Keys, false>(vertices, indices, firstVertex, right, up);
    }
}

template <CPParticleBatch::Colouring How, bool Grid>
void CPParticleBatch::FillQuads(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex,
                                const plat::Vec3& right, const plat::Vec3& up)
{
    const std::size_t count = DrawnCount();
    for (std::size_t n = 0; n < count; ++n) {
        Particle& p = m_particles[n];
        p.lastDrawnPosition = p.position;
        float s = p.size + p.sizeChange * p.age;

        std::uint32_t colour;
        if constexpr (How == Colouring::Fade) {
            // 256, not 255: a newborn fading particle starts transparent.
            const std::uint32_t c = p.lifetime > 0 ? FastLowByte((p.lifetime - p.age) * 256 / p.lifetime) : 0;
            const std::uint32_t alpha = !p.fade ? 255 : (p.age < p.lifetime ? c : 0);
            colour = m_mono ? (alpha << 24 | c << 16 | c << 8 | c) : (alpha << 24 | 0xffffff);
        } else {
            const KeySpan span = SpanAt(m_colorKeys, p.age / p.lifetime);
            colour = How == Colouring::KeysInRange ? ColourOf<InRangeLowByte>(span) : ColourOf<FastLowByte>(span);
            s = SizeOf(span);
        }

        float u0 = 0, v0 = 0, du = 1, dv = 1;
        if constexpr (Grid) {
            std::int32_t k = 0;
            if (p.lifetime > 0) {
                const float cell = p.cellRate * p.age;
                // Past the last cell only in the frame after the life ends.
                if (cell >= 0 && cell < 2147483648.0f) {
                    k = static_cast<std::int32_t>(cell);
                    if (k >= m_cellCount) k %= m_cellCount;
                }
            }
            CellOffsets(k, u0, v0);
            du = m_cellWidth;
            dv = m_cellHeight;
        }

        // Bottom left, bottom right, top right, top left: the camera's
        // right and up scaled once per particle.
        const plat::Vec3 r{right.x * s, right.y * s, right.z * s}, w{up.x * s, up.y * s, up.z * s};
        const Vector3& c = p.position;
        const float u1 = u0 + du, v1 = v0 + dv;
        CPVertex* v = vertices + 4 * n;
        v[0] = {{c.x - r.x - w.x, c.y - r.y - w.y, c.z - r.z - w.z}, {0, 0, 1}, colour, 0, u0, v0, u0, v0};
        v[1] = {{c.x + r.x - w.x, c.y + r.y - w.y, c.z + r.z - w.z}, {0, 0, 1}, colour, 0, u1, v0, u1, v0};
        v[2] = {{c.x + r.x + w.x, c.y + r.y + w.y, c.z + r.z + w.z}, {0, 0, 1}, colour, 0, u1, v1, u1, v1};
        v[3] = {{c.x - r.x + w.x, c.y - r.y + w.y, c.z - r.z + w.z}, {0, 0, 1}, colour, 0, u0, v1, u0, v1};
        const std::uint16_t first = static_cast<std::uint16_t>(firstVertex + 4 * n);
        std::uint16_t* i = indices + 6 * n;
        i[0] = first;
        i[1] = static_cast<std::uint16_t>(first + 2);
        i[2] = static_cast<std::uint16_t>(first + 1);
        i[3] = first;
        i[4] = static_cast<std::uint16_t>(first + 3);
        i[5] = static_cast<std::uint16_t>(first + 2);
    }
}
