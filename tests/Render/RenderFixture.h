#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "core/CPSettings.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/codec/ImageWriter.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "support/GraphicsFixture.h"

// A renderer started on the test window at 64 × 64, with the material
// manager made before it as the shell makes it.
class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        screenWidth = 64;
        screenHeight = 64;
        fullScreen = 0;
        statistic = 0;
        aniso = 0;
        bloom = m_bloom;
        m_kernel = new CPKernel();
        m_kernel->SetWindow(GraphicsFixture::SharedWindow());
        new CPMaterialManager();
        m_render = new CPRender();
        ASSERT_TRUE(m_render->Start());
        m_device = m_render->GetDevice();
    }
    void TearDown() override
    {
        if (m_render) m_render->Stop();
        m_render = nullptr;
        CPManagedObject::CollectGarbage();
        delete g_materialManager;
        CPManagedObject::CollectGarbage();
        delete m_kernel;
        statistic = 0;
        bloom = 0;
    }

    // The bloom setting the renderer starts with.
    int m_bloom = 0;
    CPKernel* m_kernel = nullptr;
    CPPtr<CPRender> m_render;
    plat::GraphicsDevice* m_device = nullptr;
};

// A file of the source tree, such as a demo effect.
inline std::string SourceFile(const std::string& path)
{
    std::ifstream in(std::string(VEXMOOR_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::uint8_t> SolidTga(std::uint32_t w, std::uint32_t h, plat::Color c)
{
    return plat::EncodeTga(w, h, std::vector<plat::Color>(static_cast<std::size_t>(w) * h, c).data());
}
