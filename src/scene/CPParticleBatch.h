#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/Vector3.h"
#include "core/CPPtr.h"
#include "Render/CPMaterial.h"
#include "scene/CPDrawable.h"
#include "scene/ParticleDesc.h"

// One step of a batch's colour ramp: alpha, red, green, blue (0 to 1) and
// the half side of the square. The keys spread evenly over a life.
struct ParticleColorKey {
    float alpha = 0, red = 0, green = 0, blue = 0, size = 0;
};

// One live particle, held by value in its batch.
struct Particle {
    Particle() = default;
    Particle(const Particle& other);
    Particle(Particle&& other) noexcept = default;
    Particle& operator=(const Particle& other);
    Particle& operator=(Particle&& other) noexcept = default;
    ~Particle();

    Vector3 position{0, 0, 0};
    // Where it was when added or last drawn: with the position, the step it
    // made this frame. Also where a spawned particle started until drawn.
    Vector3 lastDrawnPosition{0, 0, 0};
    Vector3 velocity{0, 0, 0};
    Vector3 acceleration{0, 0, 0};
    float sizeChange = 0;
    float size = 0;
    float age = 0;
    float lifetime = 0;
    bool fade = false;
    float cellRate = 0;  // grid cells per second of age
    std::unique_ptr<ParticleDesc> chained;
    ParticleCallback callback = nullptr;
    CPPtr<CPManagedObject> callbackObject;
    // Where the particle was spawned; kept for effects that trace a ray
    // from there (flame beams), never changed by the batch.
    Vector3 spawnPosition{0, 0, 0};
};

// One kind of particle: a material, an optional grid of texture cells, an
// optional colour ramp and the live particles of that kind, drawn as one
// drawable of camera-facing squares that move, grow and fade.
class CPParticleBatch : public CPDrawable {
public:
    CPParticleBatch() = default;

    std::uint32_t GetObjectSize() override { return 164; }
    std::string GetTypeName() override { return "CPRenderObject"; }

    std::int32_t IsStatic() override { return 0; }
    void SetStatic(std::int32_t) override {}
    std::int32_t GetVertexCount() override;
    std::int32_t GetIndexCount() override;
    void Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex) override;
    CPPtr<CPMaterial> GetMaterial() override { return m_material; }
    void SetMaterial(CPPtr<CPMaterial> material) { m_material = std::move(material); }

    virtual void UpdateParticles();
    virtual void AddParticle(const Particle& particle);
    virtual void ClearParticles();

    // Columns across and rows down; 1 × 1, or any count below 1, means no grid.
    void SetGrid(std::int32_t columns, std::int32_t rows, std::int32_t extra);
    void SetMono(bool mono) { m_mono = mono; }
    void AddColorKey(const ParticleColorKey& key);
    // The colour (ARGB) and size of the ramp at life fraction f.
    void EvaluateColorKeys(float f, std::uint32_t& colour, float& size) const;

    bool HoldsParticles() const { return m_holdsParticles; }
    std::size_t GetParticleCount() const { return m_particles.size(); }
    const std::vector<Particle>& GetParticles() const { return m_particles; }
    bool HasGrid() const { return m_hasGrid; }
    std::int32_t GetCellCount() const { return m_cellCount; }
    bool IsKeyed() const { return m_keyed; }
    bool IsMono() const { return m_mono; }

    // Grids beyond this many cells are refused: the offsets are allocated
    // from the data line's numbers.
    static constexpr std::int32_t kMaxCells = 4096;
    // The most particles one batch draws: its quads must be numbered by
    // 16-bit indices within one buffer.
    static constexpr std::size_t kMaxDrawn = 16000;

protected:
    // How a batch colours its squares: fading by age, or by the keys, whose
    // channels convert without a range test when every key lies within 0 to 1.
    enum class Colouring { Fade, KeysInRange, Keys };

    // The drawn count: the particles, up to what 16-bit indices can number.
    std::size_t DrawnCount() const;
    // Fill's loop, built once for each way of colouring, with a grid or not.
    template <Colouring How, bool Grid>
    void FillQuads(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex, const plat::Vec3& right,
                   const plat::Vec3& up);
    // The offsets of cell k, k already within the grid.
    void CellOffsets(std::int32_t k, float& u, float& v) const;

    CPPtr<CPMaterial> m_material;
    std::vector<ParticleColorKey> m_colorKeys;
    bool m_holdsParticles = false;
    std::vector<Particle> m_particles;
    bool m_hasGrid = false;
    std::int32_t m_gridRows = 1;
    std::int32_t m_gridColumns = 1;
    std::int32_t m_gridExtra = 1;
    std::vector<float> m_cellU;
    std::vector<float> m_cellV;
    std::int32_t m_cellCount = 1;
    float m_cellWidth = 1;
    float m_cellHeight = 1;
    bool m_mono = false;
    bool m_keyed = false;
    bool m_keysInRange = true;
};

// The low 8 bits of trunc(v), as the drawn colours take them; 0 for a value
// that is no number, and saturated far out of range rather than undefined.
std::uint32_t LowByteOf(float v);
