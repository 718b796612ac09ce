/*
 * Tests the material, effect and texture managers on a running renderer in a scratch folder. A
 * material is shared by its type, its effect name and its ordered texture list. An effect or
 * texture that cannot be loaded is replaced by a fallback: the default effect, then error.fx, then
 * the built-in effect, or error.tga for textures. The fallback is cached under the name that was
 * asked for. Texture loading is checked for jpg substitutes, loose files taking precedence,
 * truncation, the dxt5/lowtex settings and the device the renderer currently holds. DrawAndRead
 * renders through an effect and samples one pixel, so the results can be compared as colours.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CPKernel.h"
#include "core/CPSettings.h"
#include "platform/graphics/Effect.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/codec/ImageWriter.h"
#include "platform/graphics/Texture.h"
#include "Render/CPEffectManager.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "Render/CPTextureManager.h"
#include "support/GraphicsFixture.h"
#include "support/ScratchDir.h"
#include "RenderFixture.h"

using namespace plat;

namespace {

// The renderer and material manager in a scratch folder holding the demo
// effects and an error texture.
class MaterialTest : public RenderFixture {
protected:
    // The files are written before RenderFixture::SetUp, so they exist once the renderer starts.
    // The global quality settings are zeroed so that each test begins at full quality.
    void SetUp() override
    {
        for (const char* name : {"_default.fx", "error.fx", "shad.fx", "interface.fx", "land.fx"})
            m_dir.Write(std::string("Data/Effects/") + name, SourceFile(std::string("data/Effects/") + name));
        // error.tga is 16 by 8, a size no other test texture has, so a fallback can be recognised
        // by its width of 16.
        m_dir.Write("Data/Textures/error.tga", SolidTga(16, 8, 0xffff00ff));
        dxt5 = 0;
        lowtex = 0;
        RenderFixture::SetUp();
    }
    // The settings are zeroed again after teardown so that a test which set them cannot leave
    // reduced quality for the next one.
    void TearDown() override
    {
        RenderFixture::TearDown();
        dxt5 = 0;
        lowtex = 0;
    }

    // A full-screen quad drawn with every pass of the material's effect.
    Color DrawAndRead(CPMaterial* material, Color vertexColor = 0xffffffff)
    {
        m_device->BeginScene();
        m_device->Clear(ClearTarget | ClearZBuffer, 0xff000000, 1.0f);
        CPEffect* effect = material->GetEffect();
        effect->SetTextures(material->GetTextureBlock());
        std::uint32_t passes = 0;
        // Begin reports how many passes the technique has. Each pass draws the same quad, so a
        // multi-pass effect builds up the result as it would in a frame.
        EXPECT_EQ(effect->GetEffect()->Begin(&passes, 0), Ok);
        for (std::uint32_t p = 0; p < passes; ++p) {
            effect->GetEffect()->BeginPass(p);
            DrawScreenQuad(m_device, screenWidth, screenHeight, vertexColor);
            effect->GetEffect()->EndPass();
        }
        effect->GetEffect()->End();
        m_device->EndScene();
        // The point (20,20) lies inside the full-screen quad, so it holds the effect's output and
        // not the black clear.
        return ReadTargetPixel(m_device, 20, 20);
    }

    ScratchDir m_dir;
};

TEST_F(MaterialTest, TheThreeKeysGiveOneSharedMaterial)
{
    m_dir.Write("Data/Textures/a.tga", SolidTga(4, 4, 0xff112233));
    m_dir.Write("Data/Textures/b.tga", SolidTga(4, 4, 0xff445566));
    CPPtr<CPMaterial> m = g_materialManager->GetMaterial(30, "interface.fx", {"a.tga", "b.tga"});
    // The same type, effect and texture list give back the very object already made.
    EXPECT_EQ(g_materialManager->GetMaterial(30, "interface.fx", {"a.tga", "b.tga"}), m);
    EXPECT_EQ(m->GetTypeName(), "CPMaterial - interface.fx");
    EXPECT_EQ(m->GetType(), 30);

    // Changing only the type gives a new material, yet its effect and texture block are the cached
    // ones.
    CPPtr<CPMaterial> otherType = g_materialManager->GetMaterial(31, "interface.fx", {"a.tga", "b.tga"});
    EXPECT_NE(otherType, m);
    EXPECT_EQ(otherType->GetEffect(), m->GetEffect());
    EXPECT_EQ(otherType->GetTextureBlock(), m->GetTextureBlock());

    // Order counts: the reversed list builds a new block. Its slot 0 holds the same texture object
    // that was slot 1 in the first block.
    CPPtr<CPMaterial> reversed = g_materialManager->GetMaterial(30, "interface.fx", {"b.tga", "a.tga"});
    EXPECT_NE(reversed, m);
    EXPECT_NE(reversed->GetTextureBlock(), m->GetTextureBlock());
    EXPECT_EQ(reversed->GetTextureBlock()->GetTexture(0), m->GetTextureBlock()->GetTexture(1));

    // The renderer's shadow material is one of them too.
    CPPtr<CPMaterial> shadow = m_render->GetShadowMaterial();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->GetType(), 16);
    EXPECT_EQ(g_materialManager->GetMaterial(16, "shad.fx", {}), shadow);
    EXPECT_EQ(shadow->GetTextureBlock()->GetCount(), 0);

    // Released for the last time, a material leaves the manager.
    const std::size_t count = g_materialManager->GetMaterialCount();
    // This drops the only reference to reversed. Garbage collection then destroys it and the count
    // falls by exactly one, while m, otherType and shadow keep theirs.
    reversed = nullptr;
    CPManagedObject::CollectGarbage();
    EXPECT_EQ(g_materialManager->GetMaterialCount(), count - 1);
}

TEST_F(MaterialTest, AMissingEffectIsTheDefaultUnderItsOwnName)
{
    // A name with no file still gives a usable effect, built from _default.fx and kept under the
    // name asked for.
    CPPtr<CPEffect> e = g_effectManager->GetEffect("nothere.fx");
    ASSERT_NE(e->GetEffect(), nullptr);
    EXPECT_EQ(e->GetTypeName(), "CPEffect - nothere.fx");
    EXPECT_EQ(e->GetTextureHandleCount(), 1u);  // "_default.fx" takes tex0
    // Cached: the default is not read again.
    std::remove("Data/Effects/_default.fx");
    EXPECT_EQ(g_effectManager->GetEffect("nothere.fx"), e);
    // Without the default the fallback is "error.fx", still under the name asked for.
    CPPtr<CPEffect> other = g_effectManager->GetEffect("alsomissing.fx");
    EXPECT_EQ(other->GetName(), "error.fx");
    EXPECT_EQ(g_effectManager->GetEffect("alsomissing.fx"), other);
    // No name asks for the default itself: the log names that file.
    testing::internal::CaptureStderr();
    // An empty name asks for the default itself. Since the file is gone, the fallback is error.fx
    // and both log lines name _default.fx.
    EXPECT_EQ(g_effectManager->GetEffect("")->GetName(), "error.fx");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("The default effect Data\\Effects\\_default.fx, which a material that names no effect "
                       "takes, could not be read\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("The effect Data\\Effects\\_default.fx cannot be used; error.fx is used in its place\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Effects\\ c"), std::string::npos) << log;
}

TEST_F(MaterialTest, BrokenEffectsFallBackToErrorThenToTheBuiltInEffect)
{
    // Sideways is no valid cull mode, so the effect fails and error.fx takes its place. The
    // material's type name follows the effect it actually got.
    m_dir.Write("Data/Effects/broken.fx", "technique { pass { CullMode = Sideways; } }");
    CPPtr<CPMaterial> broken = g_materialManager->GetMaterial(40, "broken.fx", {"error.tga"});
    EXPECT_EQ(broken->GetEffect()->GetName(), "error.fx");
    EXPECT_EQ(broken->GetTypeName(), "CPMaterial - error.fx");
    // Green vertices still give the magenta of error.tga, so what is drawn comes from the fallback
    // effect and its texture, not from the vertex colour.
    EXPECT_EQ(DrawAndRead(broken.Get(), 0xff00ff00), 0xffff00ffu);

    // A broken "error.fx" as well: the effect built into the program.
    m_dir.Write("Data/Effects/error.fx", "technique {");
    m_dir.Write("Data/Effects/worse.fx", "not an effect");
    CPPtr<CPMaterial> worse = g_materialManager->GetMaterial(40, "worse.fx", {});
    ASSERT_NE(worse->GetEffect()->GetEffect(), nullptr);
    // With error.fx broken too and no textures at all, the built-in effect still draws the same
    // magenta.
    EXPECT_EQ(DrawAndRead(worse.Get(), 0xff00ff00), 0xffff00ffu);

    // Destroyed, the fallback leaves the cache under the name asked for.
    broken = nullptr;
    CPManagedObject::CollectGarbage();
    m_dir.Write("Data/Effects/broken.fx", SourceFile("data/Effects/interface.fx"));
    CPPtr<CPEffect> again = g_effectManager->GetEffect("broken.fx");
    EXPECT_EQ(again->GetName(), "broken.fx");
}

TEST_F(MaterialTest, TexturesBindToTheParametersNumberedFromZero)
{
    // tex0 and tex2 are declared but not tex1. Only one handle is counted, so b.tga reaches no
    // parameter and tex2 stays empty.
    m_dir.Write("Data/Effects/gap.fx",
                "texture tex0; texture tex2;\ntechnique { pass { Texture[0] = <tex0>; Texture[1] = <tex2>; } }");
    m_dir.Write("Data/Textures/a.tga", SolidTga(4, 4, 0xff112233));
    m_dir.Write("Data/Textures/b.tga", SolidTga(4, 4, 0xff445566));
    CPPtr<CPMaterial> m = g_materialManager->GetMaterial(20, "gap.fx", {"a.tga", "b.tga"});
    CPEffect* effect = m->GetEffect();
    EXPECT_EQ(effect->GetTextureHandleCount(), 1u);
    effect->SetTextures(m->GetTextureBlock());
    Effect* fx = effect->GetEffect();
    EXPECT_EQ(fx->GetTexture(fx->GetParameterByName("tex0")), m->GetTextureBlock()->GetTexture(0)->GetTexture());
    EXPECT_EQ(fx->GetTexture(fx->GetParameterByName("tex2")), nullptr);
}

TEST_F(MaterialTest, ADemoEffectDrawsTheMaterialsTexture)
{
    m_dir.Write("Data/Textures/orange.tga", SolidTga(8, 8, 0xffff8000));
    CPPtr<CPMaterial> m = g_materialManager->GetMaterial(200, "interface.fx", {"orange.tga"});
    EXPECT_EQ(DrawAndRead(m.Get()), 0xffff8000u);
    // The grey vertex colour scales the texture: the red 0xff becomes 0x80 and the green 0x80
    // becomes 0x40, giving 0xff804000.
    EXPECT_EQ(DrawAndRead(m.Get(), 0xff808080), 0xff804000u);
    // No render state the effect set survives it.
    EXPECT_EQ(m_device->GetRenderState(RenderState::Lighting), 1u);
    EXPECT_EQ(m_device->GetRenderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(m_device->GetTexture(0), nullptr);
}

TEST_F(MaterialTest, TheJpgSubstituteAndTheLooseFileFirst)
{
    // Only a jpg exists. A request for sky.tga finds it and still reports the name asked for.
    m_dir.Write("Data/Textures/sky.jpg", EncodeJpg(16, 8, std::vector<Color>(128, 0xff3060c0).data()));
    CPPtr<CPTexture> sky = g_textureManager->GetTexture("sky.tga", false);
    EXPECT_EQ(sky->GetName(), "sky.tga");
    EXPECT_EQ(sky->GetWidth(), 16u);
    EXPECT_EQ(sky->GetHeight(), 8u);

    // A loose file under the asked name wins over its jpg, whatever the letter case on disk.
    m_dir.Write("Data/Textures/Rock.TGA", SolidTga(4, 2, 0xff808080));
    // Rock.TGA, 4 wide, wins over Rock.jpg, 16 wide, even though the request is in lower case.
    m_dir.Write("Data/Textures/Rock.jpg", EncodeJpg(16, 16, std::vector<Color>(256, 0xff808080).data()));
    CPPtr<CPTexture> rock = g_textureManager->GetTexture("rock.tga", false);
    EXPECT_EQ(rock->GetWidth(), 4u);
    EXPECT_EQ(rock->GetTypeName(), "CPTexture - rock.tga");

    // A name shorter than three characters keeps itself and gets "jpg".
    m_dir.Write("Data/Textures/abjpg", EncodeJpg(8, 8, std::vector<Color>(64, 0xff808080).data()));
    // The file written above is named abjpg, so "ab" resolves to its name with "jpg" added and
    // loads the 8-wide image.
    EXPECT_EQ(g_textureManager->GetTexture("ab", false)->GetWidth(), 8u);
}

TEST_F(MaterialTest, AnUnloadableTextureIsTheErrorTextureUnderItsName)
{
    // A ten-byte file that cannot be loaded is placed beside a name that has no file at all. Both
    // must end the same way.
    m_dir.Write("Data/Textures/bad.tga", std::string("\x00\x00\x02garbage", 10));
    for (const char* name : {"missing.tga", "bad.tga"}) {
        CPPtr<CPTexture> t = g_textureManager->GetTexture(name, true);
        EXPECT_EQ(t->GetName(), "error.tga") << name;
        EXPECT_EQ(t->GetWidth(), 16u) << name;
        // The fallback is cached under the requested name: a second request and FindTexture both
        // return that same object.
        EXPECT_EQ(g_textureManager->GetTexture(name, true), t) << name;
        EXPECT_EQ(g_textureManager->FindTexture(name), t.Get()) << name;
    }
    // Destroyed, the entry goes with it.
    CPPtr<CPTexture> t = g_textureManager->GetTexture("gone.tga", true);
    t = nullptr;
    CPManagedObject::CollectGarbage();
    EXPECT_EQ(g_textureManager->FindTexture("gone.tga"), nullptr);
}

TEST_F(MaterialTest, ATextureCutShortIsRefusedAndNamed)
{
    // Rows of 256 bytes: cut by less than one, only the last row is short.
    const std::vector<std::uint8_t> whole = SolidTga(64, 64, 0xff808080);
    // At 64 pixels of 4 bytes, a row is 256 bytes. Each cut keeps the header and all rows but the
    // last, yet must still be refused, and the log must name the file.
    for (std::size_t cut : {1, 128, 255}) {
        const std::string name = "cut" + std::to_string(cut) + ".tga";
        m_dir.Write("Data/Textures/" + name,
                    std::vector<std::uint8_t>(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(cut)));
        testing::internal::CaptureStderr();
        CPPtr<CPTexture> t = g_textureManager->GetTexture(name, true);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(t->GetName(), "error.tga") << name;
        EXPECT_NE(log.find("Data\\Textures\\" + name + ": image data truncated"), std::string::npos) << log;
    }
}

TEST_F(MaterialTest, Dxt5AndLowtexApplyBelowFullQualityOnly)
{
    m_dir.Write("Data/Textures/a.tga", SolidTga(16, 16, 0xff20c040));
    m_dir.Write("Data/Textures/b.tga", SolidTga(16, 16, 0xff20c040));
    // Both settings are on before any request. The two materials differ only in type, and only 197
    // gets the compressed texture one level down.
    dxt5 = 1;
    lowtex = 1;
    CPPtr<CPMaterial> reduced = g_materialManager->GetMaterial(197, "interface.fx", {"a.tga"});
    CPPtr<CPMaterial> full = g_materialManager->GetMaterial(198, "interface.fx", {"b.tga"});
    Texture* a = reduced->GetTextureBlock()->GetTexture(0)->GetTexture();
    Texture* b = full->GetTextureBlock()->GetTexture(0)->GetTexture();
    EXPECT_EQ(a->GetFormat(), FmtDxt5);
    // LOD 1 leaves out the top mip level, yet the texture still reports the file's width of 16.
    EXPECT_EQ(a->GetLOD(), 1u);
    EXPECT_EQ(reduced->GetTextureBlock()->GetTexture(0)->GetWidth(), 16u);
    EXPECT_EQ(b->GetFormat(), FmtA8R8G8B8);
    EXPECT_EQ(b->GetLOD(), 0u);
    // The first request decides: a full-quality request of "a.tga" gets the compressed one.
    CPPtr<CPMaterial> later = g_materialManager->GetMaterial(250, "interface.fx", {"a.tga"});
    // a.tga is cached from the first request, so a later material of type 250 shares the
    // compressed block rather than loading a full-quality copy.
    EXPECT_EQ(later->GetTextureBlock(), reduced->GetTextureBlock());
    // DXT5 is lossy, so the drawn colour is compared within 8 per channel.
    EXPECT_PRED3(ColorNear, DrawAndRead(reduced.Get()), 0xff20c040u, 8);
}

TEST_F(MaterialTest, TheVideoEntryAndTheDrawLists)
{
    // The manager holds a "video" entry that has no device texture. A material naming it shares
    // that entry rather than loading a file.
    CPTexture* video = g_textureManager->FindTexture("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetTexture(), nullptr);
    CPPtr<CPMaterial> m = g_materialManager->GetMaterial(200, "interface.fx", {"video"});
    EXPECT_EQ(m->GetTextureBlock()->GetTexture(0), video);

    // Each AddBlock appends one entry to the material's draw list, and ClearDrawLists leaves the
    // list empty.
    m->AddBlock(nullptr, nullptr);
    m->AddBlock(nullptr, nullptr);
    EXPECT_EQ(m->GetBlocks().size(), 2u);
    g_materialManager->ClearDrawLists();
    EXPECT_TRUE(m->GetBlocks().empty());
}

TEST_F(MaterialTest, TexturesAreMadeOnTheDeviceTheRendererHandsOver)
{
    m_dir.Write("Data/Textures/a.tga", SolidTga(4, 4, 0xff20c040));
    m_dir.Write("Data/Textures/b.tga", SolidTga(4, 4, 0xff20c040));
    // A stopped renderer has taken its device back: nothing is made on the released one.
    m_render->Stop();
    CPPtr<CPMaterial> stopped = g_materialManager->GetMaterial(250, "interface.fx", {"a.tga"});
    // The texture entry is created, but no device texture is made for it while the renderer is
    // stopped.
    EXPECT_EQ(stopped->GetTextureBlock()->GetTexture(0)->GetTexture(), nullptr);
    stopped = nullptr;
    CPManagedObject::CollectGarbage();

    ASSERT_TRUE(m_render->Start());
    // Start may hand over a different device, so the fixture's pointer is refreshed before drawing
    // and before the device is compared.
    m_device = m_render->GetDevice();
    CPPtr<CPMaterial> started = g_materialManager->GetMaterial(250, "interface.fx", {"b.tga"});
    Texture* texture = started->GetTextureBlock()->GetTexture(0)->GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDevice(), m_device);
    EXPECT_PRED3(ColorNear, DrawAndRead(started.Get()), 0xff20c040u, 8);
}

}  // namespace
