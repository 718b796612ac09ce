/*
 * Tests ReadImage, the DXT block codec and the image writers against each other. Most tests build
 * a file in memory, either with EncodeTga, EncodeBmp, EncodePng, EncodeJpg and EncodeDds or byte
 * by byte, then read it back and compare texels, format and size. Texels reinterprets a level's
 * bytes as Colors, so texel comparisons use the reader's in-memory Color layout. Damaged inputs
 * are made by cutting or patching those buffers, and each must fail with a message and leave no
 * levels.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/codec/Dxt.h"
#include "platform/codec/ImageReader.h"
#include "platform/codec/ImageWriter.h"

using namespace plat;

namespace {

// Top row red, green; bottom row blue, half-transparent white.
const Color kQuad[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0x80ffffff};

// Each four bytes become one Color, and a trailing remainder under four bytes is dropped. The
// level index must exist.
std::vector<Color> Texels(const Image& image, std::size_t level = 0)
{
    std::vector<Color> out(image.levels[level].size() / 4);
    std::memcpy(out.data(), image.levels[level].data(), out.size() * 4);
    return out;
}

std::vector<Color> Quad()
{
    return {std::begin(kQuad), std::end(kQuad)};
}

std::vector<std::uint8_t> Block(std::initializer_list<int> bytes)
{
    std::vector<std::uint8_t> b;
    for (int v : bytes) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

// A DDS header for a masked uncompressed format, then the texel bytes.
std::vector<std::uint8_t> MaskedDds(std::uint32_t w, std::uint32_t h, std::uint32_t pfFlags, std::uint32_t bits,
                                    std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a,
                                    const std::vector<std::uint8_t>& data)
{
    // Starts from a complete A8R8G8B8 file so every other header field is set, then overwrites the
    // pixel-format fields. Offsets count from after the four-byte magic: 76 holds the format
    // flags, 84 the bit count, and 88 to 100 the red, green, blue and alpha masks. Data is written
    // as given, so its size must suit the patched bit count.
    std::vector<std::uint8_t> out = EncodeDds(w, h, FmtA8R8G8B8, {data});
    auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    put(4 + 76, pfFlags);
    put(4 + 84, bits);
    put(4 + 88, r);
    put(4 + 92, g);
    put(4 + 96, b);
    put(4 + 100, a);
    return out;
}

// A 24-bit BMP of the texels given top row first, its rows stored bottom
// first for a positive height and top first for a negative one, each padded
// to four bytes.
std::vector<std::uint8_t> Bmp24(std::int32_t width, std::int32_t height, const std::vector<Color>& texels)
{
    const std::int32_t rows = height < 0 ? -height : height;
    // Three-byte texels rounded up to a multiple of four: width 1 gives 4, and widths 3 and 4 both
    // give 12.
    const std::uint32_t pitch = (3 * static_cast<std::uint32_t>(width) + 3) & ~3u;
    std::vector<std::uint8_t> out;
    auto put = [&out](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    out.push_back('B');
    out.push_back('M');
    put(54 + pitch * static_cast<std::uint32_t>(rows), 4);
    put(0, 4);
    put(54, 4);  // where the texels start
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    // The raw two's-complement bits land at file offset 22, where a later test patches them.
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);   // planes
    put(24, 2);  // bits a texel
    put(0, 4);   // not compressed
    put(pitch * static_cast<std::uint32_t>(rows), 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (std::int32_t stored = 0; stored < rows; ++stored) {
        // For 3 rows, stored row 0 is texel row 0 when the height is negative and row 2 when it is
        // positive.
        const std::int32_t row = height < 0 ? stored : rows - 1 - stored;
        // put writes the low byte first, so each texel goes out blue, green, red, and its alpha
        // byte is dropped.
        for (std::int32_t x = 0; x < width; ++x) put(texels[static_cast<std::size_t>(row * width + x)] & 0xffffff, 3);
        for (std::uint32_t pad = 3 * static_cast<std::uint32_t>(width); pad < pitch; ++pad) out.push_back(0);
    }
    return out;
}

}  // namespace

TEST(ImageReaderTest, BmpOfEitherRowOrderDecodesTopRowFirst)
{
    // Widths 1, 3 and 4 leave 1, 3 and 0 padding bytes a row.
    for (std::int32_t width : {1, 3, 4}) {
        std::vector<Color> texels(static_cast<std::size_t>(width) * 3);
        // Each texel is opaque because a 24-bit BMP holds no alpha, and the reader must report
        // alpha 0xff.
        for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = 0xff000000 | static_cast<Color>(i * 0x3f1d07u);
        for (std::int32_t height : {3, -3}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            const auto file = Bmp24(width, height, texels);
            Image image;
            std::string error;
            ASSERT_TRUE(ReadImage(file.data(), file.size(), image, &error)) << error;
            EXPECT_EQ(image.fileFormat, ImageFileFormat::Bmp);
            EXPECT_EQ(image.format, FmtX8R8G8B8);
            EXPECT_EQ(image.width, static_cast<std::uint32_t>(width));
            EXPECT_EQ(image.height, 3u);
            EXPECT_EQ(Texels(image), texels);
            // Cut short in either order, it is refused.
            const std::vector<std::uint8_t> cut(file.begin(), file.end() - 1);
            // For width 1 the dropped byte is only row padding, and the read must still fail.
            EXPECT_FALSE(ReadImage(cut.data(), cut.size(), image, &error));
        }
    }
    // A height past every side, in either sign, is refused before any decoding.
    for (std::int32_t height : {std::numeric_limits<std::int32_t>::min(), -8193, 8193}) {
        auto file = Bmp24(1, 1, {0xff102030});
        // Patches the height field little-endian and keeps the one stored row. INT32_MIN has no
        // positive int32_t counterpart, and -8193 and 8193 test both signs.
        for (int i = 0; i < 4; ++i) file[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
        Image image;
        std::string error;
        EXPECT_FALSE(ReadImage(file.data(), file.size(), image, &error)) << height;
        EXPECT_EQ(error, "image dimensions out of range") << height;
    }
}

TEST(ImageReaderTest, UncompressedTgaCutShortOfItsLastRowIsTruncated)
{
    // 64 x 4 texels of four bytes make rows of 256 bytes: a cut of 1 to 255
    // bytes leaves only the last row short, which the reads alone never see.
    std::vector<Color> texels(64 * 4);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<Color>(i * 2654435761u);
    // 256 x 2 grey texels of one byte: rows of 256 bytes again.
    std::vector<std::uint8_t> grey = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x02, 0x00, 8, 0};
    for (int i = 0; i < 512; ++i) grey.push_back(static_cast<std::uint8_t>(i * 7));
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
    } files[] = {
        {"bottom row first", EncodeTga(64, 4, texels.data(), false)},
        {"top row first", EncodeTga(64, 4, texels.data(), true)},
        {"grey", grey},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        Image image;
        std::string error;
        ASSERT_TRUE(ReadImage(f.file.data(), f.file.size(), image, &error)) << error;
        // Bytes after the texels (a footer) change nothing.
        std::vector<std::uint8_t> longer = f.file;
        // 26 bytes is the size of a TGA footer.
        longer.insert(longer.end(), 26, 0);
        Image footed;
        ASSERT_TRUE(ReadImage(longer.data(), longer.size(), footed, &error)) << error;
        EXPECT_EQ(Texels(footed), Texels(image));
        // Every cut must give the same message and leave damaged with no levels, whatever the row
        // order or texel size.
        for (std::size_t cut = 1; cut <= 255; ++cut) {
            const std::vector<std::uint8_t> shorter(f.file.begin(), f.file.end() - static_cast<std::ptrdiff_t>(cut));
            Image damaged;
            error.clear();
            EXPECT_FALSE(ReadImage(shorter.data(), shorter.size(), damaged, &error)) << cut;
            EXPECT_EQ(error, "image data truncated") << cut;
            EXPECT_TRUE(damaged.levels.empty()) << cut;
        }
    }
}

TEST(ImageReaderTest, TgaOfEitherOriginAndRleDecodesTopRowFirst)
{
    // All four mixes of origin and run-length coding must give the same quad, and its 0x80 alpha
    // must survive as A8R8G8B8.
    for (bool topFirst : {false, true}) {
        for (bool rle : {false, true}) {
            const auto file = EncodeTga(2, 2, kQuad, topFirst, rle);
            Image image;
            ASSERT_TRUE(ReadImage(file.data(), file.size(), image)) << topFirst << rle;
            EXPECT_EQ(image.fileFormat, ImageFileFormat::Tga);
            EXPECT_EQ(image.format, FmtA8R8G8B8);
            EXPECT_EQ(Texels(image), Quad()) << topFirst << rle;
        }
    }
}

TEST(ImageReaderTest, PngAndBmpDecodeExactlyJpgClosely)
{
    const auto png = EncodePng(2, 2, kQuad);
    const auto bmp = EncodeBmp(2, 2, kQuad);
    for (const auto* file : {&png, &bmp}) {
        Image image;
        ASSERT_TRUE(ReadImage(file->data(), file->size(), image));
        EXPECT_EQ(Texels(image), Quad());
    }
    Image png2;
    ASSERT_TRUE(ReadImage(png.data(), png.size(), png2));
    EXPECT_EQ(png2.fileFormat, ImageFileFormat::Png);

    // 16 × 16: the top half orange, the bottom half dark blue.
    std::vector<Color> texels(256);
    for (int i = 0; i < 256; ++i) texels[i] = i < 128 ? 0xffff8000 : 0xff000040;
    const auto jpg = EncodeJpg(16, 16, texels.data(), 100);
    Image image;
    ASSERT_TRUE(ReadImage(jpg.data(), jpg.size(), image));
    EXPECT_EQ(image.fileFormat, ImageFileFormat::Jpg);
    EXPECT_EQ(image.format, FmtX8R8G8B8);
    const auto out = Texels(image);
    // Compares only the three colour bytes, allowing 12 per channel for JPEG's loss.
    auto near = [](Color a, Color b) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((a >> s) & 0xff) - int((b >> s) & 0xff)) > 12) return false;
        return true;
    };
    // Rows 2 and 13 at column 8 lie well inside each half, away from the edge between rows 7 and
    // 8.
    EXPECT_PRED2(near, out[16 * 2 + 8], 0xffff8000u);
    EXPECT_PRED2(near, out[16 * 13 + 8], 0xff000040u);
}

TEST(ImageReaderTest, UncompressedDdsFormatsByTheirMasks)
{
    std::vector<std::uint8_t> argb(16);
    std::memcpy(argb.data(), kQuad, 16);
    const auto a8r8g8b8 = EncodeDds(2, 2, FmtA8R8G8B8, {argb});
    Image image;
    ASSERT_TRUE(ReadImage(a8r8g8b8.data(), a8r8g8b8.size(), image));
    EXPECT_EQ(image.fileFormat, ImageFileFormat::Dds);
    EXPECT_EQ(Texels(image), Quad());

    // R5G6B5 bytes 0x1f, 0xf8 make the word 0xf81f: full red and blue, no green, giving
    // 0xffff00ff. In A1R5G5B5, 0x7c00 is full red with the alpha bit clear, giving 0x00ff0000. L8
    // copies 0x80 into all three channels, and A8 keeps 0x40 as alpha over black. Flags: 0x40 RGB,
    // 0x41 RGB with alpha, 0x20000 luminance, 0x2 alpha only.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        Format format;
        Color first;
    } cases[] = {
        {"R5G6B5", MaskedDds(1, 1, 0x40, 16, 0xf800, 0x07e0, 0x001f, 0, {0x1f, 0xf8}), FmtX8R8G8B8, 0xffff00ffu},
        {"R8G8B8", MaskedDds(1, 1, 0x40, 24, 0xff0000, 0xff00, 0xff, 0, {0x30, 0x20, 0x10}), FmtX8R8G8B8, 0xff102030u},
        {"A1R5G5B5", MaskedDds(1, 1, 0x41, 16, 0x7c00, 0x03e0, 0x001f, 0x8000, {0x00, 0x7c}), FmtA8R8G8B8, 0x00ff0000u},
        {"L8", MaskedDds(1, 1, 0x20000, 8, 0xff, 0, 0, 0, {0x80}), FmtX8R8G8B8, 0xff808080u},
        {"A8", MaskedDds(1, 1, 0x2, 8, 0, 0, 0, 0xff, {0x40}), FmtA8R8G8B8, 0x40000000u},
    };
    for (const Case& c : cases) {
        Image im;
        ASSERT_TRUE(ReadImage(c.file.data(), c.file.size(), im)) << c.name;
        EXPECT_EQ(im.format, c.format) << c.name;
        EXPECT_EQ(Texels(im)[0], c.first) << c.name;
    }
}

TEST(ImageReaderTest, DxtBlocksDecodeToKnownTexels)
{
    // Red and blue end points; rows use indices 0, 1, 2, 3.
    const auto dxt1 = Block({0x00, 0xf8, 0x1f, 0x00, 0x00, 0x55, 0xaa, 0xff});
    Color out[16];
    DecodeDxtBlock(FmtDxt1, dxt1.data(), out);
    // End words 0xf800 and 0x001f are pure red and blue in 5:6:5, and the first is larger, so the
    // block has four colours. Index 2 is two thirds red (255*2/3 = 0xaa) and one third blue (255/3
    // = 0x55). Index bytes 0x00, 0x55, 0xaa and 0xff give rows the indices 0 to 3.
    const Color rows[4] = {0xffff0000, 0xff0000ff, 0xffaa0055, 0xff5500aa};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], rows[i / 4]) << i;

    // Low end point first: three colours and transparent black.
    const auto dxt1a = Block({0x1f, 0x00, 0x00, 0xf8, 0xaa, 0xaa, 0xff, 0xff});
    // The first end word (blue) is not above the second (red). So index 2 is the midpoint, 255/2 =
    // 0x7f in red and blue, and index 3 is transparent black.
    DecodeDxtBlock(FmtDxt1, dxt1a.data(), out);
    EXPECT_EQ(out[0], 0xff7f007fu);
    EXPECT_EQ(out[15], 0x00000000u);

    // Explicit alpha 0, 17, 34, ... on white.
    const auto dxt3 = Block({0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe, 0xff, 0xff, 0, 0, 0, 0, 0, 0});
    // Each alpha byte holds two texels, low nibble first, and each nibble is widened by 17 (15
    // becomes 255). The colour half is white and black end points with every index 0.
    DecodeDxtBlock(FmtDxt3, dxt3.data(), out);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], (Color(i * 17) << 24) | 0xffffffu) << i;

    // Interpolated alpha, eight steps then six steps with 0 and 255; texel i uses index i % 8.
    std::uint64_t bits = 0;
    // Three index bits a texel, from the low bit, filling the 48 bits stored as six little-endian
    // bytes.
    for (int i = 0; i < 16; ++i) bits |= std::uint64_t(i % 8) << (3 * i);
    for (bool eight : {true, false}) {
        // With 255 before 0, index i from 2 to 7 is (8-i)*255/7 rounded down, so 218 down to 36.
        // With 0 before 255 there are six steps: indices 2 to 5 give 51 to 204, and 6 and 7 are
        // fixed at 0 and 255.
        std::vector<std::uint8_t> dxt5 = {static_cast<std::uint8_t>(eight ? 255 : 0), static_cast<std::uint8_t>(eight ? 0 : 255)};
        for (int i = 0; i < 6; ++i) dxt5.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        const auto colour = Block({0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0});
        dxt5.insert(dxt5.end(), colour.begin(), colour.end());
        DecodeDxtBlock(FmtDxt5, dxt5.data(), out);
        const unsigned expected8[8] = {255, 0, 218, 182, 145, 109, 72, 36};
        const unsigned expected6[8] = {0, 255, 51, 102, 153, 204, 0, 255};
        for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i] >> 24, (eight ? expected8 : expected6)[i % 8]) << i;
    }
}

TEST(ImageReaderTest, DxtDdsKeepsItsBlocksAndStoredLevels)
{
    const auto block = Block({0x00, 0xf8, 0x1f, 0x00, 0x00, 0x55, 0xaa, 0xff});
    std::vector<std::uint8_t> level0, level1 = block, level2 = block;
    // An 8 x 8 DXT1 level is 2 x 2 blocks of 8 bytes. The 4 x 4 and 2 x 2 levels each fill one
    // block.
    for (int i = 0; i < 4; ++i) level0.insert(level0.end(), block.begin(), block.end());
    const auto file = EncodeDds(8, 8, FmtDxt1, {level0, level1, level2});
    Image image;
    ASSERT_TRUE(ReadImage(file.data(), file.size(), image));
    EXPECT_EQ(image.format, FmtDxt1);
    ASSERT_EQ(image.levels.size(), 3u);
    EXPECT_EQ(image.levels[0], level0);
    const auto texels = DecompressDxt(FmtDxt1, image.levels[0].data(), 8, 8);
    EXPECT_EQ(texels[0], 0xffff0000u);
    // Texel (7, 7) is in the bottom row of its block, which uses index 3.
    EXPECT_EQ(texels[8 * 7 + 7], 0xff5500aau);
}

TEST(ImageReaderTest, CompressedTexelsComeBackClose)
{
    std::vector<Color> texels(64);
    // Columns 0 to 3 are half-transparent red and 4 to 7 opaque green, so each 4 x 4 block is one
    // colour.
    for (int i = 0; i < 64; ++i) texels[i] = i % 8 < 4 ? 0x80ff0000 : 0xff00ff00;
    for (Format f : {FmtDxt1, FmtDxt3, FmtDxt5}) {
        const auto blocks = CompressDxt(f, texels.data(), 8, 8);
        ASSERT_EQ(blocks.size(), DxtLevelBytes(f, 8, 8));
        const auto back = DecompressDxt(f, blocks.data(), 8, 8);
        EXPECT_EQ(back[0] & 0xffffff, 0xff0000u) << f;
        EXPECT_EQ(back[7] & 0xffffff, 0x00ff00u) << f;
        // DXT1 keeps at most one alpha bit. DXT3's steps of 17 put the nearest values at 119 and
        // 136, both within 9 of 128.
        if (f != FmtDxt1) {
            EXPECT_NEAR(double(back[0] >> 24), 128.0, 9.0) << f;
        }
    }
}

TEST(ImageReaderTest, DamagedFilesFailCleanly)
{
    const auto tga = EncodeTga(4, 4, std::vector<Color>(16, 0xff123456).data());
    const auto rle = EncodeTga(4, 4, std::vector<Color>(16, 0xff123456).data(), false, true);
    const auto png = EncodePng(2, 2, kQuad);
    const auto bmp = EncodeBmp(2, 2, kQuad);
    std::vector<Color> big(64 * 64, 0xff808080);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] ^= static_cast<Color>(i * 2654435761u) & 0xffffff;
    const auto jpg = EncodeJpg(64, 64, big.data());
    std::vector<std::uint8_t> argb(16);
    const auto dds = EncodeDds(2, 2, FmtA8R8G8B8, {argb});
    auto cut = [](std::vector<std::uint8_t> v, std::size_t n) {
        v.resize(v.size() - n);
        return v;
    };
    auto patched = [](std::vector<std::uint8_t> v, std::size_t at, std::uint32_t value) {
        std::memcpy(v.data() + at, &value, 4);
        return v;
    };
    // The scan's first component decodes with tables 3, which the file never defines.
    auto undefinedTable = [](std::vector<std::uint8_t> v) {
        // Past the scan marker: i+2 and i+3 are the length, i+4 the component count, i+5 the first
        // component's id, and i+6 its table byte (DC high nibble, AC low), so 0x33 names DC 3 and
        // AC 3.
        for (std::size_t i = 2; i + 6 < v.size(); ++i)
            if (v[i] == 0xff && v[i + 1] == 0xda) {
                v[i + 6] = 0x33;
                break;
            }
        return v;
    };
    // The scan's data cut to a few bytes, then the end marker: the decoder
    // meets the marker in the middle of a block.
    auto scanCutByEnd = [](const std::vector<std::uint8_t>& v) {
        std::vector<std::uint8_t> out;
        for (std::size_t i = 2; i + 4 < v.size(); ++i)
            if (v[i] == 0xff && v[i + 1] == 0xda) {
                // The scan header's length counts its own two bytes, so data indexes the first
                // entropy-coded byte.
                const std::size_t data = i + 2 + (std::size_t(v[i + 2]) << 8 | v[i + 3]);
                out.assign(v.begin(), v.begin() + data + 6);
                out.insert(out.end(), {0xff, 0xd9});
                break;
            }
        return out;
    };
    // The frame's height and width (after its length and precision) set to 8192.
    auto jpgResized = [](std::vector<std::uint8_t> v) {
        // After the marker come a two-byte length and a precision byte, then big-endian height at
        // i+5 and width at i+7, so 0x20 0x00 is 8192.
        for (std::size_t i = 2; i + 9 < v.size(); ++i)
            if (v[i] == 0xff && v[i + 1] == 0xc0) {
                for (std::size_t at : {i + 5, i + 7}) v[at] = 0x20, v[at + 1] = 0;
                break;
            }
        return v;
    };
    // Type 2 (uncompressed true colour), 8192 x 8192, 32 bits with 8 alpha bits, then just two
    // texel bytes.
    std::vector<std::uint8_t> hugeTga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0x00, 0x20, 32, 8, 1, 2};
    // 4096 x 4096 in runs of 128 grey texels, two bytes each: 256 KiB of runs
    // at most, far more than the 4 KiB there are.
    std::vector<std::uint8_t> runsTga = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x10, 0x00, 0x10, 8, 0};
    // Type 11 is run-length greyscale. Each 0xff header is a run of 128 of the following byte, so
    // 2048 packets cover 262144 of 16777216 texels.
    for (int i = 0; i < 2048; ++i) runsTga.insert(runsTga.end(), {0xff, 0x80});
    // DDS patches use header offsets: 12 is the width, 108 the second caps word, 76 the format
    // flags and 80 the four-character code. Flags 0x2100f at 4 include the mip-count bit, with a
    // count of 2 at 24 for one level of data.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"tga cut", cut(tga, 1)},
        {"rle tga cut", cut(rle, 2)},
        {"png cut", cut(png, 20)},
        {"bmp cut", cut(bmp, 3)},
        {"jpg cut", cut(jpg, jpg.size() / 2)},
        {"jpg scan naming an undefined Huffman table", undefinedTable(jpg)},
        {"jpg scan cut short by the end marker", scanCutByEnd(jpg)},
        {"jpg 8192 square in its 64 x 64 data", jpgResized(jpg)},
        {"dds cut", cut(dds, 1)},
        {"dds header only", cut(dds, 16)},
        {"dds huge", patched(dds, 4 + 12, 100000)},
        {"dds zero wide", patched(dds, 4 + 12, 0)},
        {"dds cube map", patched(dds, 4 + 108, 0x200)},
        {"dds dx10", patched(patched(dds, 4 + 76, 0x4), 4 + 80, 0x30315844)},
        {"dds more levels than data", patched(patched(dds, 4 + 4, 0x2100f), 4 + 24, 2)},
        {"tga 8192 square in 20 bytes", hugeTga},
        {"rle tga 4096 square in 4 KiB", runsTga},
    };
    for (const auto& c : cases) {
        Image image;
        std::string error;
        EXPECT_FALSE(ReadImage(c.bytes.data(), c.bytes.size(), image, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(image.levels.empty()) << c.name;
    }
}

// Motion JPEG frames leave out their Huffman tables and decode with the
// standard ones, which are the tables our writer uses.
TEST(ImageReaderTest, JpgWithoutHuffmanTablesTakesTheStandardOnes)
{
    std::vector<Color> texels(32 * 16);
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = 0xff000000 | (static_cast<Color>(i * 2654435761u) & 0xffffff);
    const auto jpg = EncodeJpg(32, 16, texels.data());
    // Every Huffman table segment taken out; the scans still name tables 0 and 1.
    auto withoutTables = [](const std::vector<std::uint8_t>& v) {
        // Keeps the start marker and walks whole segments by their big-endian length, which
        // excludes the marker, up to the scan. It drops 0xc4 segments and copies the rest from the
        // scan on.
        std::vector<std::uint8_t> out(v.begin(), v.begin() + 2);
        std::size_t i = 2;
        while (i + 4 <= v.size() && v[i] == 0xff && v[i + 1] != 0xda) {
            const std::size_t length = std::size_t(v[i + 2]) << 8 | v[i + 3];
            if (v[i + 1] != 0xc4) out.insert(out.end(), v.begin() + i, v.begin() + i + 2 + length);
            i += 2 + length;
        }
        out.insert(out.end(), v.begin() + i, v.end());
        return out;
    };
    const auto bare = withoutTables(jpg);
    ASSERT_LT(bare.size(), jpg.size());
    Image full, image;
    ASSERT_TRUE(ReadImage(jpg.data(), jpg.size(), full));
    ASSERT_TRUE(ReadImage(bare.data(), bare.size(), image));
    EXPECT_EQ(Texels(image), Texels(full));
}

// A one-channel JPEG made by hand: two blocks whose DC and AC terms are all
// zero (a one-bit code for each), which is mid grey.
TEST(ImageReaderTest, GreyJpgDecodesToGreyTexels)
{
    // Quantisation table 0, every entry 1: length 0x43 = 2 + 1 + 64.
    std::vector<std::uint8_t> jpg = {0xff, 0xd8, 0xff, 0xdb, 0x00, 0x43, 0x00};
    jpg.insert(jpg.end(), 64, 1);
    // Frame: precision 8, height 8, width 16, and one component with id 1, 1 x 1 sampling and
    // table 0, so two 8 x 8 blocks. Each table segment gives symbol 0 a one-bit code. The scan
    // uses DC 0 and AC 0 over coefficients 0 to 63.
    const std::uint8_t rest[] = {
        0xff, 0xc0, 0x00, 0x0b, 8, 0x00, 0x08, 0x00, 0x10, 1, 1, 0x11, 0,  // frame: 16 x 8, one channel
        0xff, 0xc4, 0x00, 0x26,                                            // DC and AC table 0
        0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,        // "0": no difference
        0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,        // "0": end of block
        0xff, 0xda, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0,                      // the scan
        0x00,                                                              // four bits, two blocks
        0xff, 0xd9};
    jpg.insert(jpg.end(), std::begin(rest), std::end(rest));
    Image image;
    std::string error;
    ASSERT_TRUE(ReadImage(jpg.data(), jpg.size(), image, &error)) << error;
    EXPECT_EQ(image.fileFormat, ImageFileFormat::Jpg);
    EXPECT_EQ(image.format, FmtX8R8G8B8);
    EXPECT_EQ(image.width, 16u);
    EXPECT_EQ(image.height, 8u);
    // Zero coefficients decode to 0, and the level shift of 128 makes every texel 0x80 grey.
    EXPECT_EQ(Texels(image), std::vector<Color>(16 * 8, 0xff808080));
}
