#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Render/FrameFixture.h"
#include "game/CPGameObject.h"
#include "scene/CPRenderObject.h"
#include "support/ScratchDir.h"
#include "support/TextCount.h"
#include "ui/CPFontManager.h"

namespace {

// A metrics text for a 256 × 128 texture of 16 × 16 cells with the given
// glyph lines.
std::string Metrics(const std::string& glyphs, const char* secondKeyword = "height")
{
    return std::string("width\t256\n") + secondKeyword + "\t128\nx\t16\ny\t16\n" + glyphs;
}

CPPtr<CPGameObject> TextObject()
{
    CPPtr<CPGameObject> object = new CPGameObject("text");
    object->SetDrawable(new CPRenderObject(object.Get()), DrawableMesh);
    return object;
}

CPRenderObject* Mesh(const CPPtr<CPGameObject>& object)
{
    return dynamic_cast<CPRenderObject*>(object->GetDrawable());
}

class FontTest : public ::testing::Test {
protected:
    void SetUp() override { m_fonts = new CPFontManager(); }
    void TearDown() override
    {
        delete m_fonts;
        CPManagedObject::CollectGarbage();
    }

    ScratchDir m_dir;
    CPFontManager* m_fonts = nullptr;
};

TEST_F(FontTest, FontListFieldsAndHeaders)
{
    m_dir.Write("Data/Fonts/small.fnt", Metrics("a\t10\n"));
    m_dir.Write("Data/Fonts/empty.fnt", Metrics("a\t10\n"));
    m_dir.Write("Data/Fonts/wide.fnt", Metrics("a\t10\n"));
    m_dir.Write("Data/Fonts/bad.fnt", Metrics("a\t10\n", "heigth"));
    m_dir.Write("Data/Fonts/fonts.dat",
                "// name spacing layer extra\n"
                "small\n"
                "empty\t\t3\t0\n"
                "wide\t1.5\t0\t4\n"
                "bad\t2\t0\t0\n"
                "missing\t2\t0\t0\n");
    m_fonts->Load();
    EXPECT_EQ(m_fonts->GetFontCount(), 3u);
    EXPECT_EQ(m_fonts->FindFont("bad"), nullptr);
    EXPECT_EQ(m_fonts->FindFont("missing"), nullptr);
    ASSERT_NE(m_fonts->FindFont("small"), nullptr);
    EXPECT_FLOAT_EQ(m_fonts->FindFont("small")->spacing, 2.0f);
    // An empty spacing field is the default too, not 0.
    EXPECT_FLOAT_EQ(m_fonts->FindFont("empty")->spacing, 2.0f);
    EXPECT_FLOAT_EQ(m_fonts->FindFont("wide")->spacing, 1.5f);
    EXPECT_FLOAT_EQ(m_fonts->FindFont("wide")->extra, 4.0f);
    EXPECT_FLOAT_EQ(m_fonts->FindFont("small")->lineHeight, 16.0f);
}

// A font whose lines do not read whole (cut short, a number that is none,
// a field too many) is named once with its file and the first such line;
// it still loads with what it has. A header that does not read leaves the
// font out, as before.
TEST_F(FontTest, FontsThatDoNotReadWholeAreNamedOnceWithTheirFile)
{
    const struct {
        const char* name;
        std::string metrics;
        const char* named;  // none: silent
    } cases[] = {
        {"whole", Metrics("space\t6\na\t10\nb\t8\n"), nullptr},
        {"cutwidth", Metrics("a\t10\nb\t"), "Data\\Fonts\\cutwidth.fnt: 1 of its 6 records do not read (the first: \"b\")"},
        {"cutline", Metrics("a\t10\nb"), "Data\\Fonts\\cutline.fnt: 1 of its 6 records do not read (the first: \"b\")"},
        {"notanumber", Metrics("a\tten\nb\t8\n"),
         "Data\\Fonts\\notanumber.fnt: 1 of its 6 records do not read (the first: \"a?ten\")"},
        {"toomany", Metrics("a\t10\t3\n"), "Data\\Fonts\\toomany.fnt: 1 of its 5 records do not read (the first: \"a?10?3\")"},
        {"header", "width\t256\nheight\t128\nx\tsixteen\ny\t16\na\t10\n",
         "Data\\Fonts\\header.fnt: 1 of its 5 records do not read (the first: \"x?sixteen\")"},
        {"random", std::string("\x8f\x01\xfe\x7fq\xd3\n\x9a\x10\x04"), "Font random: Data\\Fonts\\random.fnt has no valid header"},
    };
    std::string list;
    for (const auto& c : cases) {
        m_dir.Write(std::string("Data/Fonts/") + c.name + ".fnt", c.metrics);
        list += std::string(c.name) + "\t2\t0\t0\n";
    }
    // Listed twice: read twice, named once. Tabs show as "?".
    m_dir.Write("Data/Fonts/fonts.dat", list + list);
    testing::internal::CaptureStderr();
    m_fonts->Load();
    const std::string log = testing::internal::GetCapturedStderr();
    for (const auto& c : cases) {
        if (!c.named) {
            EXPECT_EQ(log.find(std::string(c.name) + ".fnt"), std::string::npos) << log;
            continue;
        }
        EXPECT_EQ(Count(log, c.named), 1) << c.name << ": " << log;
    }
    EXPECT_NE(m_fonts->FindFont("cutwidth"), nullptr);
    EXPECT_FLOAT_EQ(m_fonts->FindFont("cutwidth")->advances['a'], 12);
    EXPECT_EQ(m_fonts->FindFont("random"), nullptr);
}

// A sound fonts.dat is never said to hold nothing because its fonts' files
// are damaged: those are named, each with its file.
TEST_F(FontTest, WhatDoesNotReadIsNamedTheFontsFilesOrTheList)
{
    std::string garbage;
    for (int i = 0; i < 512; ++i) garbage += static_cast<char>((i * 7919 + 13) % 251 + 1);
    const struct {
        const char* name;
        std::string list;
        std::vector<std::string> said;
        bool listHoldsNothing;
    } cases[] = {
        {"damaged and missing font files",
         "menu\t2\t0\t0\nsmall\t2\t0\t0\n",
         {"Font menu: Data\\Fonts\\menu.fnt has no valid header\n",
          "Font small: Data\\Fonts\\small.fnt could not be read\n",
          "None of the 2 fonts of Data\\Fonts\\fonts.dat could be read; no text can be shown\n"},
         false},
        // (An empty list says the same; the log says a warning once.)
        {"a list of random bytes", garbage, {}, true},
    };
    m_dir.Write("Data/Fonts/menu.fnt", garbage);
    for (const auto& c : cases) {
        m_dir.Write("Data/Fonts/fonts.dat", c.list);
        testing::internal::CaptureStderr();
        m_fonts->Load();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(m_fonts->GetFontCount(), 0u) << c.name;
        for (const std::string& line : c.said) EXPECT_NE(log.find(line), std::string::npos) << c.name << ": " << log;
        EXPECT_EQ(log.find("Data\\Fonts\\fonts.dat holds no records") != std::string::npos, c.listHoldsNothing)
            << c.name << ": " << log;
    }
}

TEST_F(FontTest, GlyphRectanglesAdvancesAndWidths)
{
    // Cells in order: a, space, b; 17 lines more put 'z' in row 1, column 4.
    std::string glyphs = "a\t10\nspace\t6\nb\t8\n";
    for (int i = 0; i < 17; ++i) glyphs += "\t0\n";
    glyphs += "z\t7\n";
    ASSERT_TRUE(m_fonts->ReadFont("f", Metrics(glyphs), 2.0f, 0, 0));
    ASSERT_TRUE(m_fonts->ReadFont("x4", Metrics(glyphs), 2.0f, 0, 4));
    const SPFont* f = m_fonts->FindFont("f");
    ASSERT_NE(f, nullptr);

    struct Case {
        unsigned char ch;
        float uL, vT, advance;
    };
    for (const Case& c : {Case{'a', 0, 0, 12}, Case{' ', 1 / 16.0f, 0, 8}, Case{'b', 2 / 16.0f, 0, 10},
                          Case{'z', 4 / 16.0f, 16 / 128.0f, 9}}) {
        SCOPED_TRACE(c.ch);
        const SPFont::Glyph& g = f->glyphs[c.ch];
        EXPECT_FLOAT_EQ(g.uL, c.uL);
        EXPECT_FLOAT_EQ(g.vT, c.vT);
        EXPECT_FLOAT_EQ(g.uR, c.uL + c.advance / 258.0f);
        EXPECT_FLOAT_EQ(g.vB, c.vT + 16 / 128.0f);
        EXPECT_FLOAT_EQ(f->advances[c.ch], c.advance);
    }
    // Undefined characters: nothing to draw, and the pen steps back.
    EXPECT_FLOAT_EQ(f->advances['q'], 0);
    EXPECT_FLOAT_EQ(f->glyphs[255].uR, 0);

    EXPECT_FLOAT_EQ(m_fonts->GetTextWidth("f", "aaa"), 30);
    EXPECT_FLOAT_EQ(m_fonts->GetTextWidth("f", "a q"), 10 + 6 - 2);
    // Extra 4, spacing 2: quads w + 6 wide, pen steps w + 2.
    EXPECT_FLOAT_EQ(m_fonts->FindFont("x4")->advances['a'], 16);
    EXPECT_FLOAT_EQ(m_fonts->GetTextWidth("x4", "aa"), 24);
    EXPECT_FLOAT_EQ(m_fonts->GetTextWidth("none", "aa"), 0);
}

TEST_F(FontTest, MetricsThatCannotBeUsed)
{
    EXPECT_FALSE(m_fonts->ReadFont("a", "width\t256\nheight\t128\nx\t16\n", 2, 0, 0));
    EXPECT_FALSE(m_fonts->ReadFont("b", Metrics("", "x"), 2, 0, 0));
    // A texture without size would divide by zero.
    EXPECT_FALSE(m_fonts->ReadFont("c", "width\t0\nheight\t128\nx\t16\ny\t16\na\t5\n", 2, 0, 0));
    // More than 160 glyph lines: the rest is ignored; a character listed
    // twice keeps its last cell.
    std::string glyphs = "a\t4\na\t5\n";
    for (int i = 0; i < 200; ++i) glyphs += "b\t3\n";
    glyphs += "c\t9\n";
    ASSERT_TRUE(m_fonts->ReadFont("d", Metrics(glyphs), 2, 0, 0));
    const SPFont* d = m_fonts->FindFont("d");
    EXPECT_FLOAT_EQ(d->advances['a'], 7);
    EXPECT_FLOAT_EQ(d->glyphs['a'].uL, 1 / 16.0f);
    EXPECT_FLOAT_EQ(d->glyphs['b'].uL, 15 / 16.0f);
    EXPECT_FLOAT_EQ(d->glyphs['b'].vT, 9 * 16 / 128.0f);
    EXPECT_FLOAT_EQ(d->advances['c'], 0);
}

TEST_F(FontTest, DrawTextLaysOutLinesAndCentres)
{
    ASSERT_TRUE(m_fonts->ReadFont("f", Metrics("a\t10\nb\t20\n"), 2.0f, 0, 0));
    CPPtr<CPGameObject> text = TextObject();
    CPPtr<CPRenderObject> out;

    // Two glyphs, a line break, one more, centred at x = 100.
    ASSERT_TRUE(m_fonts->DrawText(out, text, 100, 50, "f", "ab^b", true));
    EXPECT_EQ(out.Get(), Mesh(text));
    const auto& v = Mesh(text)->GetWorldVertices();
    ASSERT_EQ(v.size(), 12u);
    ASSERT_EQ(Mesh(text)->GetIndices().size(), 18u);
    EXPECT_FLOAT_EQ(v[0].position.x, 100 - 30 / 2.0f);
    EXPECT_FLOAT_EQ(v[1].position.x, 100 - 15 + 12);  // quad 12 wide
    EXPECT_FLOAT_EQ(v[4].position.x, 100 - 15 + 10);  // pen step 10
    EXPECT_FLOAT_EQ(v[2].position.y, 66);
    EXPECT_FLOAT_EQ(v[8].position.x, 100 - 10);
    EXPECT_FLOAT_EQ(v[8].position.y, 66);
    EXPECT_EQ(Mesh(text)->GetIndices()[17], 11);

    // Not centred: the break goes back to x; unknown characters leave
    // empty quads and the rest is drawn.
    ASSERT_TRUE(m_fonts->DrawText(out, text, 5, 0, "f", "a^\xff" "a", false));
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[4].position.x, 5);
    EXPECT_FLOAT_EQ(v[5].position.x, 5);  // zero width
    EXPECT_FLOAT_EQ(v[8].position.x, 5 - 2);
    EXPECT_FLOAT_EQ(v[8].position.y, 16);

    // A very long text is cut where 16-bit indices end.
    ASSERT_TRUE(m_fonts->DrawText(out, text, 0, 0, "f", std::string(20000, 'a'), false));
    EXPECT_EQ(v.size(), 65536u);
    EXPECT_EQ(Mesh(text)->GetIndices().back(), 65535);

    // A missing font or an object that is no mesh part: nothing written.
    EXPECT_FALSE(m_fonts->DrawText(out, text, 0, 0, "none", "a", false));
    EXPECT_EQ(v.size(), 65536u);
    CPPtr<CPGameObject> group = new CPGameObject("group");
    EXPECT_FALSE(m_fonts->DrawText(out, group, 0, 0, "f", "a", false));
}

class FontDrawTest : public FrameFixture {};

TEST_F(FontDrawTest, DrawnTextReadsBack)
{
    // Cell 0 ('A') solid white, cell 1 (the blank) transparent; 16 x 16
    // cells in a 64 x 16 texture.
    std::vector<plat::Color> texels(64 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 14; ++x) texels[y * 64 + x] = 0xffffffff;
    m_dir.Write("Data/Textures/t.tga", plat::EncodeTga(64, 16, texels.data()));
    m_dir.Write("Data/Effects/interface.fx", SourceFile("data/Effects/interface.fx"));
    m_dir.Write("Data/Fonts/t.fnt", "width\t64\nheight\t16\nx\t16\ny\t16\nA\t12\nspace\t12\n");
    m_dir.Write("Data/Fonts/fonts.dat", "t\t0\t0\t0\n");
    CPFontManager fonts;
    fonts.Load();
    ASSERT_NE(fonts.FindFont("t"), nullptr);
    EXPECT_EQ(fonts.FindFont("t")->material->GetType(), 201);

    CPPtr<CPGameObject> text = TextObject();
    CPPtr<CPRenderObject> out;
    ASSERT_TRUE(fonts.DrawText(out, text, 4, 8, "t", "A A", false));
    m_block->AddObject(text);
    m_render->Update();
    EXPECT_EQ(Pixel(8, 16), 0xffffffffu);    // in the first A
    EXPECT_EQ(Pixel(20, 16), 0xff000000u);   // the blank
    EXPECT_EQ(Pixel(32, 16), 0xffffffffu);   // the second A, 24 further
    EXPECT_EQ(Pixel(8, 30), 0xff000000u);    // below the line
}

TEST_F(FontDrawTest, LayersAtTheEndsOfTheRangeKeepToIt)
{
    // The interface's base of 201 is added to the layer: near the top of the
    // range the sum stays at the top instead of overflowing.
    const struct {
        const char* layer;
        std::int32_t type;
    } cases[] = {
        {"0", 201},
        {"2147483446", 2147483647},
        {"2147483447", 2147483647},
        {"2147483647", 2147483647},
        {"99999999999", 2147483647},
        {"-2147483648", -2147483447},
    };
    m_dir.Write("Data/Effects/interface.fx", SourceFile("data/Effects/interface.fx"));
    std::string list;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "f" + std::to_string(i);
        m_dir.Write("Data/Textures/" + name + ".tga", SolidTga(4, 4, 0xffffffff));
        m_dir.Write("Data/Fonts/" + name + ".fnt", "width\t64\nheight\t16\nx\t16\ny\t16\nA\t12\n");
        list += name + "\t0\t" + cases[i].layer + "\t0\n";
    }
    m_dir.Write("Data/Fonts/fonts.dat", list);
    CPFontManager fonts;
    fonts.Load();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const SPFont* font = fonts.FindFont("f" + std::to_string(i));
        ASSERT_NE(font, nullptr) << cases[i].layer;
        EXPECT_EQ(font->material->GetType(), cases[i].type) << cases[i].layer;
    }
}

}  // namespace
