#include "platform/codec/ImageReader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/codec/Dxt.h"

// libjpeg-turbo reads JPEG: stb_image 2.27's JPEG decoder runs into
// undefined behaviour on damaged scans (a scan cut short by a marker, DC
// terms that add up past the integer range), which no look at the headers
// can rule out.
#include <jpeglib.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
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

// The most texels a sound file of each kind packs into one byte: a header
// that claims more is garbage (or a file cut short), refused before its
// memory is taken and its texels decoded from nothing. A BMP spends at
// least a bit on a texel, a TGA run two bytes on 128 texels, a JPEG a bit
// on each 8 x 8 block in its first scan; deflate packs 1,032 bytes into one,
// eight texels each in a PNG of one bit a texel.
std::uint64_t MaxTexelsPerByte(ImageFileFormat kind)
{
    switch (kind) {
        case ImageFileFormat::Bmp: return 8;
        case ImageFileFormat::Tga: return 64;
        case ImageFileFormat::Jpg: return 512;
        default: return 16384;
    }
}

bool DimensionsSound(ImageFileFormat kind, std::uint64_t width, std::uint64_t height, std::size_t size)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= size * MaxTexelsPerByte(kind);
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

// --- JPEG -------------------------------------------------------------------------

namespace {

// Progressive files of very many scans decode for long and add nothing.
constexpr int kMaxJpegScans = 500;

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegFail(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->escape, 1);
}

// A warning means damaged data that libjpeg would fill in (a scan cut short,
// a bad code): such a file is refused as a whole, and at once.
void JpegMessage(j_common_ptr info, int level)
{
    if (level < 0) JpegFail(info);
}

void JpegProgress(j_common_ptr info)
{
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxJpegScans) {
        auto* errors = reinterpret_cast<JpegErrors*>(info->err);
        std::snprintf(errors->message, sizeof errors->message, "JPEG has more than %d scans", kMaxJpegScans);
        std::longjmp(errors->escape, 1);
    }
}

}  // namespace

bool ReadJpeg(const void* data, std::size_t size, Image& image, std::string* error)
{
    image = Image{};
    if (!data || SniffImageFormat(data, size) != ImageFileFormat::Jpg) return Fail(error, "not a JPEG file");
    jpeg_decompress_struct info;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    progress.progress_monitor = JpegProgress;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegFail;
    errors.base.emit_message = JpegMessage;
    // Nothing this frame owns changes between here and a jump back: the
    // texels go straight into the caller's image.
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        image = Image{};
        return Fail(error, errors.message);
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_mem_src(&info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!DimensionsSound(ImageFileFormat::Jpg, info.image_width, info.image_height, size)) {
        jpeg_destroy_decompress(&info);
        return Fail(error, "image dimensions out of range");
    }
    // CMYK as Adobe's programs write it, inverted; the rest as B, G, R, A
    // bytes, which are the 0xAARRGGBB words of our texels.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    const std::size_t pitch = static_cast<std::size_t>(info.output_width) * 4;
    image.levels.emplace_back(pitch * info.output_height);
    std::uint8_t* texels = image.levels.back().data();
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = texels + pitch * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    if (cmyk) {
        for (std::size_t i = 0; i < pitch * info.output_height; i += 4) {
            const unsigned c = texels[i], m = texels[i + 1], y = texels[i + 2], k = texels[i + 3];
            const Color argb = ColorArgb(255, c * k / 255, m * k / 255, y * k / 255);
            std::memcpy(texels + i, &argb, 4);
        }
    }
    image.fileFormat = ImageFileFormat::Jpg;
    image.format = FmtX8R8G8B8;
    image.width = info.output_width;
    image.height = info.output_height;
    jpeg_destroy_decompress(&info);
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

// An uncompressed TGA (colour-mapped, true-colour or grey) holds every
// texel: after its 18-byte header, its id field and its colour map come
// width x height texels. stb_image reads such rows whole and does not look
// at how much a row's read brought, so a file cut short by less than a row
// would keep texels from memory never written: it is refused here. A
// run-length file's reads go byte by byte and meet the end.
bool TgaTexelsPresent(const std::uint8_t* p, std::size_t size)
{
    constexpr std::size_t kHeader = 18;
    if (size < kHeader) return false;
    const unsigned type = p[2];
    if (type != 1 && type != 2 && type != 3) return true;
    const auto le16 = [p](std::size_t at) { return static_cast<std::uint64_t>(p[at] | p[at + 1] << 8); };
    const std::uint64_t mapBytes = p[1] == 1 ? le16(5) * ((p[7] + 7u) / 8u) : 0;
    const std::uint64_t texelBytes = (p[16] + 7u) / 8u;
    return kHeader + p[0] + mapBytes + le16(12) * le16(14) * texelBytes <= size;
}

}  // namespace

ImageFileFormat SniffImageFormat(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (!p) return ImageFileFormat::Unknown;
    if (size >= 4 && Read32(p) == kDdsMagic) return ImageFileFormat::Dds;
    if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFileFormat::Png;
    if (size >= 2 && p[0] == 0xff && p[1] == 0xd8) return ImageFileFormat::Jpg;
    if (size >= 2 && p[0] == 'B' && p[1] == 'M') return ImageFileFormat::Bmp;
    return ImageFileFormat::Tga;
}

bool ReadStbImage(const void* data, std::size_t size, Image& image, std::string* error)
{
    image = Image{};
    if (!data || size == 0 || size > static_cast<std::size_t>(0x7fffffff)) return Fail(error, "no image data");
    const auto* bytes = static_cast<const stbi_uc*>(data);
    const ImageFileFormat kind = SniffImageFormat(data, size);
    if (kind == ImageFileFormat::Jpg || kind == ImageFileFormat::Dds) return Fail(error, "not an image file stb_image reads");
    if (kind == ImageFileFormat::Png && !PngChunksSound(bytes, size)) return Fail(error, "PNG chunks damaged");
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &comp))
        return Fail(error, "not an image file stb_image reads");
    // A BMP of negative height stores its rows top first; stb_image reads it
    // so, and answers its info with the height as stored.
    std::int64_t height = h;
    if (kind == ImageFileFormat::Bmp && height < 0) height = -height;
    if (w <= 0 || height <= 0 ||
        !DimensionsSound(kind, static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(height), size))
        return Fail(error, "image dimensions out of range");
    if (kind == ImageFileFormat::Tga && !TgaTexelsPresent(bytes, size)) return Fail(error, "image data truncated");

    StbSource source{bytes, size};
    const stbi_io_callbacks callbacks{&StbSource::Read, &StbSource::Skip, &StbSource::Eof};
    int x = 0, y = 0, channels = 0;
    stbi_uc* rgba = stbi_load_from_callbacks(&callbacks, &source, &x, &y, &channels, 4);
    if (!rgba) return Fail(error, stbi_failure_reason() ? stbi_failure_reason() : "image not decoded");
    if (source.overrun || x != w || y != height) {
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
    switch (SniffImageFormat(data, size)) {
        case ImageFileFormat::Dds: return ReadDds(data, size, image, error);
        case ImageFileFormat::Jpg: return ReadJpeg(data, size, image, error);
        default: return ReadStbImage(data, size, image, error);
    }
}

}  // namespace plat
