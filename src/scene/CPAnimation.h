#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/CPManagedObject.h"
#include "core/CPObb.h"
#include "Render/CPVertex.h"

class CPFileReader;
struct CPMeshBuffers;

// The vertex frames of one mesh node for one animation, each frame baked
// into its own named buffers. Named node + "&" + mesh file, under which the
// animation cache finds it for every later copy of the model.
class CPAnimation : public CPManagedObject {
public:
    struct Frame {
        std::int32_t index = 0;
        std::string bufferName;
        CPMeshBuffers* buffers = nullptr;
        // Kept after baking: an animated part with a vertex effect is
        // written into the shared buffer every frame and needs them.
        std::vector<CPVertex> vertices;
        std::vector<std::uint16_t> indices;
    };

    // Files itself in the animation cache under its name.
    explicit CPAnimation(std::string name = {});
    ~CPAnimation() override;

    std::uint32_t GetObjectSize() override { return 536; }
    std::string GetTypeName() override { return "CPAnimation"; }

    // Reads one animation's frames at the reader's cursor, positions scaled
    // by scale. False, the frames left empty, for data that does not hold
    // whole frames, or for an animation without frames or frame time: it
    // could never advance.
    bool Load(CPFileReader& reader, float scale);

    // The frame buffers shown t seconds into the animation, looping; the
    // first frame for an animation without length. Null without frames.
    CPMeshBuffers* GetFrameBuffers(float t) const;

    const std::string& GetName() const { return name; }

    std::string name;
    float duration = 0;
    std::int32_t frameCount = 0;
    float frameTime = 0;
    std::vector<Frame> frames;
    CPObb bounds;

    // The frame time is stored in 1/2400 s.
    static constexpr float kFrameTimeUnit = 0.000416666677f;
};
