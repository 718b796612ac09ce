/*
 * Builds a device texture from an image file held in memory. ReadImage decodes the bytes into
 * per-level pixel data, the device creates a texture at the file's size, and each level is then
 * uploaded in the target format. Levels whose layout already matches the target are moved in
 * unchanged. Other levels are decoded to 32-bit texels and re-encoded, which is where DXT
 * compression and decompression happen. Levels the file lacks are box-filtered down from the level
 * just uploaded; for a single-level uncompressed file they are left to the device's own mip
 * generation. On any failure after creation the texture is released and the caller's pointer stays
 * null.
 */
#include "platform/graphics/TextureLoader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/codec/Dxt.h"
#include "platform/codec/PixelFormat.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/Texture.h"

namespace plat {

namespace {

bool IsArgb32(Format f)
{
    return PixelFormatOf(f).argb32;
}

// Two 32-bit ARGB formats share one byte layout, so bytes move between them without any
// conversion.
bool SameLayout(Format a, Format b)
{
    return a == b || (IsArgb32(a) && IsArgb32(b));
}

std::vector<Color> ToTexels(Format format, const std::vector<std::uint8_t>& bytes, std::uint32_t w, std::uint32_t h)
{
    // DXT data is decompressed. Anything else must already be 4 bytes a texel, and bytes must hold
    // at least w×h×4 of them, since the copy reads that many.
    if (IsDxtFormat(format)) return DecompressDxt(format, bytes.data(), w, h);
    std::vector<Color> texels(static_cast<std::size_t>(w) * h);
    std::memcpy(texels.data(), bytes.data(), texels.size() * 4);
    return texels;
}

std::vector<std::uint8_t> FromTexels(Format format, const std::vector<Color>& texels, std::uint32_t w,
                                     std::uint32_t h)
{
    // The reverse of ToTexels: a DXT target is compressed, and any other target gets the texels
    // copied out at 4 bytes each.
    if (IsDxtFormat(format)) return CompressDxt(format, texels.data(), w, h);
    std::vector<std::uint8_t> bytes(texels.size() * 4);
    std::memcpy(bytes.data(), texels.data(), bytes.size());
    return bytes;
}

// Each texel of the next level is the mean of the (up to) four above it.
std::vector<Color> Downsample(const std::vector<Color>& src, std::uint32_t w, std::uint32_t h)
{
    const std::uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
    std::vector<Color> out(static_cast<std::size_t>(nw) * nh);
    for (std::uint32_t y = 0; y < nh; ++y) {
        for (std::uint32_t x = 0; x < nw; ++x) {
            // Clamping the source coordinates lets odd-sized and 1-wide levels reuse their edge
            // texel. For a 1-wide level both x0 and x1 are 0, so each texel is averaged with
            // itself.
            const std::uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const std::uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            const Color c[4] = {src[static_cast<std::size_t>(y0) * w + x0], src[static_cast<std::size_t>(y0) * w + x1],
                                src[static_cast<std::size_t>(y1) * w + x0], src[static_cast<std::size_t>(y1) * w + x1]};
            Color result = 0;
            // Each 8-bit channel is averaged on its own, with shift walking the four bytes of the
            // 32-bit Color.
            for (int shift = 0; shift < 32; shift += 8) {
                // Starting the sum at 2 rounds the mean to the nearest value. Channel values 1, 2,
                // 2, 2 give 7 + 2 = 9, and 9/4 is 2, where 7/4 alone would truncate to 1.
                unsigned sum = 2;
                for (Color t : c) sum += (t >> shift) & 0xff;
                result |= static_cast<Color>(sum / 4) << shift;
            }
            out[static_cast<std::size_t>(y) * nw + x] = result;
        }
    }
    return out;
}

Result UploadLevel(Texture* texture, std::uint32_t level, Format format, const std::vector<std::uint8_t>& bytes,
                   std::uint32_t w, std::uint32_t h)
{
    LockedRect locked;
    const Result r = texture->LockRect(level, &locked, nullptr, 0);
    if (Failed(r)) return r;
    const std::uint32_t rowBytes = Texture::LevelPitch(format, w), rows = Texture::LevelRows(format, h);
    auto* dest = static_cast<std::uint8_t*>(locked.bits);
    // Rows are copied one at a time because the locked pitch can be wider than the packed row size
    // from LevelPitch. LevelRows gives how many such rows the level has.
    for (std::uint32_t y = 0; y < rows; ++y)
        std::memcpy(dest + static_cast<std::size_t>(y) * locked.pitch, bytes.data() + static_cast<std::size_t>(y) * rowBytes,
                    rowBytes);
    // The unlock result is what the caller gets, so a failed unlock also ends the caller's level
    // loop.
    return texture->UnlockRect(level);
}

}  // namespace

Result CreateTextureFromFileInMemory(GraphicsDevice* device, const void* data, std::size_t size, std::uint32_t levels,
                                     Format format, Pool pool, Texture** texture, ImageInfo* info, std::string* error)
{
    // A null out-pointer is refused before anything else. Otherwise it is nulled at once, so every
    // later failure leaves the caller holding null.
    if (!texture) return ErrInvalidCall;
    *texture = nullptr;
    if (!device) return ErrInvalidCall;
    Image image;
    // ReadImage receives error and is left to fill it; this function only maps the failure to
    // ErrInvalidCall.
    if (!ReadImage(data, size, image, error)) return ErrInvalidCall;
    // info is filled as soon as the file is read, even if the texture later fails.
    if (info) *info = ImageInfo{image.width, image.height, static_cast<std::uint32_t>(image.levels.size()),
                                image.format, image.fileFormat};
    const Format target = format == FmtUnknown ? image.format : format;
    // Only 32-bit ARGB formats and DXT formats are accepted as targets, whether the format was
    // asked for or taken from the file.
    if (!IsArgb32(target) && !IsDxtFormat(target)) {
        if (error) *error = "texture format not made from files";
        return ErrInvalidCall;
    }

    Texture* t = nullptr;
    Result r = device->CreateTexture(image.width, image.height, levels, 0, target, pool, &t);
    if (Failed(r)) {
        if (error) *error = "the device refused the texture";
        return r;
    }
    // The loop runs over the level count the device actually made, not over the levels argument,
    // so it can be more levels than the file stores.
    const std::uint32_t count = t->GetLevelCount();
    // One level to filter down on the device; otherwise every level here.
    const bool deviceMips = !IsDxtFormat(target) && image.levels.size() == 1 && count > 1;
    std::vector<std::uint8_t> previous;
    std::vector<Color> texels;  // of the previous level, once decoded
    bool haveTexels = false;
    std::uint32_t w = image.width, h = image.height;
    // The loop stops at the first failed upload, and r then carries that failure out of the loop.
    for (std::uint32_t l = 0; l < count && Succeeded(r); ++l) {
        std::vector<std::uint8_t> bytes;
        if (l < image.levels.size()) {
            std::vector<std::uint8_t>& stored = image.levels[l];
            if (SameLayout(image.format, target)) {
                // The stored level is moved out rather than copied, because the image's levels are
                // not read again.
                bytes = std::move(stored);
                haveTexels = false;
            } else {
                // The decoded texels are kept so that a generated next level can downsample them
                // without decoding the uploaded bytes again.
                texels = ToTexels(image.format, stored, w, h);
                haveTexels = true;
                bytes = FromTexels(target, texels, w, h);
            }
        } else {
            // With deviceMips, the remaining levels are left to GenerateMipSubLevels after the
            // loop.
            if (deviceMips) break;
            // pw and ph are the previous level's size. For a 100×60 image at l = 3 they are 25×15,
            // and Downsample then yields the 12×7 that w and h hold here.
            const std::uint32_t pw = std::max(1u, image.width >> (l - 1)), ph = std::max(1u, image.height >> (l - 1));
            // When the previous level was moved straight from the file, there are no kept texels.
            // They are decoded from its uploaded bytes instead, which are already in the target
            // layout.
            if (!haveTexels) texels = ToTexels(target, previous, pw, ph);
            texels = Downsample(texels, pw, ph);
            haveTexels = true;
            bytes = FromTexels(target, texels, w, h);
        }
        r = UploadLevel(t, l, target, bytes, w, h);
        // previous keeps this level's bytes as the source for a generated next level.
        previous = std::move(bytes);
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    if (Failed(r)) {
        t->Release();
        if (error) *error = "the texture could not be filled";
        return r;
    }
    // This is reached only after level 0 has been uploaded, so the device filters from real data.
    if (deviceMips) t->GenerateMipSubLevels();
    *texture = t;
    return Ok;
}

}  // namespace plat
