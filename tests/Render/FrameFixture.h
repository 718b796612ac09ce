#pragma once
#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "platform/graphics/GraphicsTypes.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRenderBlock.h"
#include "RenderFixture.h"
#include "support/ScratchDir.h"

// Solid colours the tests draw and read back.
inline constexpr plat::Color kBlack = 0xff000000, kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff;

// The renderer in a scratch folder with a few effects and textures of the
// tests' own besides the demo effects; its first frame is run, so that the
// next one draws what the main render block receives.
class FrameFixture : public RenderFixture {
protected:
    // Unlit vertex colour over everything; the second in two passes.
    static constexpr const char* kFlat =
        "technique main { pass p0 { Lighting = false; ZEnable = false; CullMode = None; Texture[0] = null;\n"
        "  ColorOp[0] = SelectArg2; ColorArg2[0] = Diffuse; AlphaOp[0] = SelectArg2; AlphaArg2[0] = Diffuse; } }\n";
    static constexpr const char* kTwoPass =
        "technique main {\n"
        "  pass p0 { Lighting = false; ZEnable = false; CullMode = None; Texture[0] = null;\n"
        "    ColorOp[0] = SelectArg2; ColorArg2[0] = Diffuse; }\n"
        "  pass p1 { ColorOp[0] = SelectArg2; } }\n";
    // Its texture on stage 0, the stage's operation left to the device.
    static constexpr const char* kTextured =
        "texture tex0;\n"
        "technique main { pass p0 { Lighting = false; ZEnable = false; CullMode = None; Texture[0] = <tex0>; } }\n";

    void SetUp() override
    {
        m_dir.Write("Data/Effects/flat.fx", kFlat);
        m_dir.Write("Data/Effects/twopass.fx", kTwoPass);
        m_dir.Write("Data/Effects/textured.fx", kTextured);
        for (const char* name : {"_default.fx", "error.fx", "shad.fx"})
            m_dir.Write(std::string("Data/Effects/") + name, SourceFile(std::string("data/Effects/") + name));
        m_dir.Write("Data/Textures/error.tga", SolidTga(4, 4, 0xffff00ff));
        m_dir.Write("Data/Textures/red.tga", SolidTga(4, 4, 0xffff0000));
        m_dir.Write("Data/Textures/tan.tga", SolidTga(4, 4, 0xffc86432));
        g_frameCounter = 0;
        RenderFixture::SetUp();
        m_block = m_render->GetRenderBlock();
        ASSERT_TRUE(m_block);
        m_render->Update();
    }
    void TearDown() override
    {
        m_block = nullptr;
        RenderFixture::TearDown();
        g_frameCounter = 0;
    }

    static CPPtr<CPMaterial> Material(int type, const char* effect, const std::vector<std::string>& textures = {})
    {
        return g_materialManager->GetMaterial(type, effect, textures);
    }
    plat::Color Pixel(int x, int y) { return ReadTargetPixel(m_device, x, y); }

    ScratchDir m_dir;
    CPPtr<CPRenderBlock> m_block;
};
