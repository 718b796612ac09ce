#pragma once
#include <cstdint>
#include <string>

#include "core/CPPtr.h"
#include "core/CPTask.h"
#include "Render/CPMaterial.h"
#include "scene/CPDrawable.h"

// Shows the "video" texture over the whole window, the picture's shape
// kept, while the video player is in the kernel: the stand-in for an
// interface window that names the texture, until interfaces exist.
class CPVideoScreen : public CPTask {
public:
    static constexpr std::int32_t kLayer = 200;

    CPVideoScreen();
    ~CPVideoScreen() override;

    std::uint32_t GetObjectSize() override { return sizeof(*this); }
    std::string GetTypeName() override { return "CPVideoScreen"; }
    void Update() override;
    int GetKind() override { return 3; }

    // The quad of this frame, in pixels: left, top, right, bottom.
    void GetRect(float rect[4]) const;

private:
    class Quad;
    CPPtr<Quad> m_quad;
};

extern CPVideoScreen* g_videoScreen;
