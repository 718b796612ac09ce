#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/CPManagedObject.h"

struct CPMeshBuffers;

// The vertex frames of one mesh node for one animation, each frame baked
// into its own named buffers.
class CPAnimation : public CPManagedObject {
public:
    struct Frame {
        std::int32_t index = 0;
        std::string bufferName;
        CPMeshBuffers* buffers = nullptr;
    };

    std::uint32_t GetObjectSize() override { return 536; }
    std::string GetTypeName() override { return "CPAnimation"; }

    // The frame buffers shown t seconds into the animation, looping; the
    // first frame for an animation without length. Null without frames.
    CPMeshBuffers* GetFrameBuffers(float t) const;

    float duration = 0;
    std::int32_t frameCount = 0;
    float frameTime = 0;
    std::vector<Frame> frames;
};
