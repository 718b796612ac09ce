#include "platform/codec/ImageReader.h"

#include <algorithm>
#include <cstring>

#include "platform/codec/Dxt.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>

namespace plat {

namespace {

static_assert(STBI_MAX_DIMENSIONS == kMaxImageSide);

bool Fail(std::string* error, const char* reason)
{
    if (error) *error = reason;
    return false;
}

std::uint32_t Read32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint32_t FullMipCount(std::uint32_t width, std::uint32_t height)
{
    std::uint32_t n = 1;
    for (std::uint32_t s = std::max(width, height); s > 1; s >>= 1) ++n;
    return n;
}

// --- DDS ------------------------------------------------------------------------

constexpr std::uint32_t kDdsMagic = 0x20534444;  // "DDS "
constexpr std::size_t kDdsHeaderEnd = 128;       // magic + 124-byte header
constexpr std::uint32_t kFlagMipCount = 0x20000;
constexpr std::uint32_t kFlagDepth = 0x800000;
constexpr std::uint32_t kPfAlphaPixels = 0x1;
constexpr std::uint32_t kPfAlpha = 0x2;
constexpr std::uint32_t kPfFourCC = 0x4;
constexpr std::uint32_t kPfRgb = 0x40;
constexpr std::uint32_t kPfLuminance = 0x20000;
constexpr std::uint32_t kCaps2CubeMap = 0x200;
constexpr std::uint32_t kCaps2Volume = 0x200000;

// One channel of a packed texel by its mask, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        max = m >> shift;
    }
    unsigned Get(std::uint32_t texel, unsigned absent) const
    {
        if (!mask) return absent;
        return static_cast<unsigned>((static_cast<std::uint64_t>((texel & mask) >> shift) * 255 + max / 2) / max);
    }
};

struct DdsPixelFormat {
    std::uint32_t flags, fourCC, bits, r, g, b, a;
};

bool ReadUncompressedLevel(const std::uint8_t* src, std::uint32_t width, std::uint32_t height,
                           const DdsPixelFormat& pf, std::vector<std::uint8_t>& out)
{
    const std::uint32_t bytes = pf.bits / 8;
    const Channel r(pf.r), g(pf.g), b(pf.b), a((pf.flags & (kPfAlphaPixels | kPfAlpha)) ? pf.a : 0);
    const bool luminance = (pf.flags & kPfLuminance) != 0;
    const bool alphaOnly = (pf.flags & kPfAlpha) && !(pf.flags & (kPfRgb | kPfLuminance));
    out.resize(static_cast<std::size_t>(width) * height * 4);
    std::uint8_t* d = out.data();
    const std::size_t count = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < count; ++i, src += bytes, d += 4) {
        std::uint32_t t = 0;
        for (std::uint32_t k = 0; k < bytes; ++k) t |= static_cast<std::uint32_t>(src[k]) << (8 * k);
        unsigned rr, gg, bb;
        if (alphaOnly) {
            rr = gg = bb = 0;
        } else if (luminance) {
            rr = gg = bb = r.Get(t, 0);
        } else {
            rr = r.Get(t, 0);
            gg = g.Get(t, 0);
            bb = b.Get(t, 0);
        }
        const Color c = ColorArgb(a.Get(t, 255), rr, gg, bb);
        std::memcpy(d, &c, 4);
    }
    return true;
}

}  // namespace

bool ReadDds(const void* data, std::size_t size, Image& image, std::string* error)
{
    image = Image{};
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (!p || size < kDdsHeaderEnd || Read32(p) != kDdsMagic) return Fail(error, "not a DDS file");
    const std::uint8_t* h = p + 4;
    if (Read32(h) != 124 || Read32(h + 72) != 32) return Fail(error, "DDS header sizes are wrong");
    const std::uint32_t flags = Read32(h + 4);
    const std::uint32_t height = Read32(h + 8), width = Read32(h + 12);
    const std::uint32_t depth = Read32(h + 20), mipCount = Read32(h + 24);
    const DdsPixelFormat pf{Read32(h + 76), Read32(h + 80), Read32(h + 84), Read32(h + 88),
                            Read32(h + 92), Read32(h + 96), Read32(h + 100)};
    const std::uint32_t caps2 = Read32(h + 108);
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide)
        return Fail(error, "DDS dimensions out of range");
    if ((caps2 & (kCaps2CubeMap | kCaps2Volume)) || ((flags & kFlagDepth) && depth > 1))
        return Fail(error, "DDS cube maps and volumes are not read");

    Format format = FmtUnknown;
    if (pf.flags & kPfFourCC) {
        if (pf.fourCC == FmtDxt1 || pf.fourCC == FmtDxt3 || pf.fourCC == FmtDxt5)
            format = static_cast<Format>(pf.fourCC);
        else
            return Fail(error, "DDS four-character format not read");
    } else {
        const bool masked = (pf.flags & (kPfRgb | kPfLuminance | kPfAlpha)) != 0;
        if (!masked || (pf.bits != 8 && pf.bits != 16 && pf.bits != 24 && pf.bits != 32))
            return Fail(error, "DDS pixel format not read");
        const bool hasAlpha = (pf.flags & (kPfAlphaPixels | kPfAlpha)) && pf.a;
        format = hasAlpha ? FmtA8R8G8B8 : FmtX8R8G8B8;
    }

    std::uint32_t levels = (flags & kFlagMipCount) && mipCount > 0 ? mipCount : 1;
    levels = std::min(levels, FullMipCount(width, height));
    image.fileFormat = ImageFileFormat::Dds;
    image.format = format;
    image.width = width;
    image.height = height;
    std::size_t offset = kDdsHeaderEnd;
    for (std::uint32_t l = 0; l < levels; ++l) {
        const std::uint32_t w = std::max(1u, width >> l), hh = std::max(1u, height >> l);
        const std::size_t bytes = IsDxtFormat(format) ? DxtLevelBytes(format, w, hh)
                                                      : static_cast<std::size_t>(w) * hh * (pf.bits / 8);
        if (bytes > size - offset) {
            image = Image{};
            return Fail(error, "DDS data truncated");
        }
        std::vector<std::uint8_t> level;
        if (IsDxtFormat(format))
            level.assign(p + offset, p + offset + bytes);
        else
            ReadUncompressedLevel(p + offset, w, hh, pf, level);
        image.levels.push_back(std::move(level));
        offset += bytes;
    }
    return true;
}

// --- stb_image ----------------------------------------------------------------------

namespace {

// Reads for stb_image that notice when the decoder wants bytes beyond the
// data: it would decode zeros there, so such an image is truncated.
struct StbSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
    bool overrun = false;

    static int Read(void* user, char* out, int n)
    {
        auto* s = static_cast<StbSource*>(user);
        const std::size_t left = s->size - s->position;
        if (n > 0 && left == 0) s->overrun = true;
        const std::size_t take = std::min(left, static_cast<std::size_t>(std::max(n, 0)));
        if (take) std::memcpy(out, s->data + s->position, take);
        s->position += take;
        return static_cast<int>(take);
    }
    static void Skip(void* user, int n)
    {
        auto* s = static_cast<StbSource*>(user);
        if (n < 0) {
            s->position -= std::min(s->position, static_cast<std::size_t>(-static_cast<long long>(n)));
        } else if (static_cast<std::size_t>(n) > s->size - s->position) {
            s->overrun = true;
            s->position = s->size;
        } else {
            s->position += static_cast<std::size_t>(n);
        }
    }
    static int Eof(void* user)
    {
        auto* s = static_cast<StbSource*>(user);
        return s->position >= s->size;
    }
};

// Where a JPEG's first segment begins, after its start marker (which, as
// stb_image reads it, may follow fill bytes); 0 when the bytes are no JPEG.
std::size_t JpegStart(const std::uint8_t* p, std::size_t size)
{
    std::size_t at = 0;
    while (at < size && p[at] == 0xff) ++at;
    return (at > 0 && at < size && p[at] == 0xd8) ? at + 1 : 0;
}

// The markers of a JPEG file, checked before stb_image sees them: every
// segment lies within the data, and no Huffman table holds more than 256
// codes (stb_image 2.27 writes past its tables for such a file), and no
// scan decodes with a Huffman table not defined before it (stb_image would
// read the table's uninitialised memory).
bool JpegSegmentsSound(const std::uint8_t* p, std::size_t size)
{
    std::size_t at = JpegStart(p, size);
    if (!at) return false;
    bool defined[2][4] = {};  // [DC, AC][table]
    bool progressive = false;
    while (at < size) {
        if (p[at] != 0xff) {
            ++at;  // entropy-coded data between markers
            continue;
        }
        while (at < size && p[at] == 0xff) ++at;  // fill bytes
        if (at >= size) return false;
        const std::uint8_t marker = p[at++];
        if (marker == 0x00 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) continue;
        if (marker == 0xd9) return true;  // end of image
        if (at + 2 > size) return false;
        const std::size_t length = static_cast<std::size_t>(p[at]) << 8 | p[at + 1];
        if (length < 2 || length > size - at) return false;
        if (marker == 0xc4) {
            std::size_t t = at + 2;
            const std::size_t end = at + length;
            while (t < end) {
                if (end - t < 17) return false;
                std::size_t codes = 0;
                for (int i = 1; i <= 16; ++i) codes += p[t + i];
                if (codes > 256 || codes > end - t - 17) return false;
                const int tableClass = p[t] >> 4, table = p[t] & 15;
                if (tableClass < 2 && table < 4) defined[tableClass][table] = true;
                t += 17 + codes;
            }
        }
        if (marker == 0xc2) progressive = true;
        if (marker == 0xda) {
            if (length < 3) return false;
            const std::size_t components = p[at + 2];
            if (length < 6 + 2 * components) return false;
            const std::uint8_t* spectral = p + at + 3 + 2 * components;
            const int start = spectral[0], approximationHigh = spectral[2] >> 4;
            // A progressive scan uses one class of table: DC tables in a first
            // DC scan, AC tables in a band scan, none in a DC refinement.
            const bool usesDc = !progressive || (start == 0 && approximationHigh == 0);
            const bool usesAc = !progressive || start > 0;
            for (std::size_t c = 0; c < components; ++c) {
                const int selectors = p[at + 4 + 2 * c];
                const int dc = selectors >> 4, ac = selectors & 15;
                if (usesDc && (dc > 3 || !defined[0][dc])) return false;
                if (usesAc && (ac > 3 || !defined[1][ac])) return false;
            }
        }
        at += length;
    }
    return false;
}

// The chunks of a PNG file lie within the data (stb_image 2.27 sizes its
// buffer by a chunk's claimed length before reading it).
bool PngChunksSound(const std::uint8_t* p, std::size_t size)
{
    std::size_t at = 8;
    while (size - at >= 12) {
        const std::uint32_t length = static_cast<std::uint32_t>(p[at]) << 24 | static_cast<std::uint32_t>(p[at + 1]) << 16 |
                                     static_cast<std::uint32_t>(p[at + 2]) << 8 | p[at + 3];
        if (length > size - at - 12) return false;
        if (std::memcmp(p + at + 4, "IEND", 4) == 0) return true;
        at += 12 + length;
    }
    return false;
}

// No real image packs more texels than this into one byte of its file;
// a header that claims more is garbage, refused before its memory is taken.
constexpr std::uint64_t kMaxTexelsPerByte = 16384;

}  // namespace

ImageFileFormat SniffImageFormat(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (!p) return ImageFileFormat::Unknown;
    if (size >= 4 && Read32(p) == kDdsMagic) return ImageFileFormat::Dds;
    if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFileFormat::Png;
    if (JpegStart(p, size)) return ImageFileFormat::Jpg;
    if (size >= 2 && p[0] == 'B' && p[1] == 'M') return ImageFileFormat::Bmp;
    return ImageFileFormat::Tga;
}

bool ReadStbImage(const void* data, std::size_t size, Image& image, std::string* error)
{
    image = Image{};
    if (!data || size == 0 || size > static_cast<std::size_t>(0x7fffffff)) return Fail(error, "no image data");
    const auto* bytes = static_cast<const stbi_uc*>(data);
    const ImageFileFormat kind = SniffImageFormat(data, size);
    if (kind == ImageFileFormat::Jpg && !JpegSegmentsSound(bytes, size)) return Fail(error, "JPEG segments damaged");
    if (kind == ImageFileFormat::Png && !PngChunksSound(bytes, size)) return Fail(error, "PNG chunks damaged");
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &comp))
        return Fail(error, "not an image file stb_image reads");
    if (w <= 0 || h <= 0 || static_cast<std::uint32_t>(w) > kMaxImageSide ||
        static_cast<std::uint32_t>(h) > kMaxImageSide ||
        static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > size * kMaxTexelsPerByte)
        return Fail(error, "image dimensions out of range");

    StbSource source{bytes, size};
    const stbi_io_callbacks callbacks{&StbSource::Read, &StbSource::Skip, &StbSource::Eof};
    int x = 0, y = 0, channels = 0;
    stbi_uc* rgba = stbi_load_from_callbacks(&callbacks, &source, &x, &y, &channels, 4);
    if (!rgba) return Fail(error, stbi_failure_reason() ? stbi_failure_reason() : "image not decoded");
    if (source.overrun || x != w || y != h) {
        stbi_image_free(rgba);
        return Fail(error, "image data truncated");
    }
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(x) * y * 4);
    const std::size_t count = static_cast<std::size_t>(x) * y;
    for (std::size_t i = 0; i < count; ++i) {
        const stbi_uc* s = rgba + i * 4;
        const Color c = ColorArgb(s[3], s[0], s[1], s[2]);
        std::memcpy(texels.data() + i * 4, &c, 4);
    }
    stbi_image_free(rgba);
    image.fileFormat = kind;
    image.format = (channels == 2 || channels == 4) ? FmtA8R8G8B8 : FmtX8R8G8B8;
    image.width = static_cast<std::uint32_t>(x);
    image.height = static_cast<std::uint32_t>(y);
    image.levels.push_back(std::move(texels));
    return true;
}

bool ReadImage(const void* data, std::size_t size, Image& image, std::string* error)
{
    if (SniffImageFormat(data, size) == ImageFileFormat::Dds) return ReadDds(data, size, image, error);
    return ReadStbImage(data, size, image, error);
}

}  // namespace plat
