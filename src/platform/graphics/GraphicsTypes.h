/*
 * Declares the shared vocabulary of the graphics layer: result codes and their tests, packed
 * colours and float-bit conversion, the enums for formats, usage, locks, vertex layout,
 * primitives, render, stage and sampler states, and the plain structs passed to and from the
 * device. Enum values are fixed numbers, so they can be stored and compared as raw 32-bit words.
 * Most enums start at 1, leaving 0 free, while the flag enums are bit masks to be OR-ed together.
 */
#pragma once
#include <cstdint>
#include <cstring>

#include "platform/math/MathTypes.h"

// Values of the graphics layer. The numbers follow the classic fixed-function
// pipeline's numbering, so state tables and effect files read as they would
// there; the names are ours.
namespace plat {

using Result = std::int32_t;
inline constexpr Result Ok = 0;
// Each error value has its top bit set, so as a signed Result it is negative. That is what lets
// Failed and Succeeded test only the sign.
inline constexpr Result ErrFail = static_cast<Result>(0x80004005u);
inline constexpr Result ErrInvalidCall = static_cast<Result>(0x8876086Cu);
inline constexpr Result ErrDeviceLost = static_cast<Result>(0x88760868u);
inline constexpr Result ErrDeviceNotReset = static_cast<Result>(0x88760869u);
inline constexpr Result ErrOutOfVideoMemory = static_cast<Result>(0x8876017Cu);
inline constexpr Result ErrNotAvailable = static_cast<Result>(0x8876089Au);
// Any non-negative value counts as success, not only Ok.
inline constexpr bool Succeeded(Result r) { return r >= 0; }
inline constexpr bool Failed(Result r) { return r < 0; }
// Name and description of a result, for the log.
const char* ResultName(Result r);
const char* ResultDescription(Result r);

// 0xAARRGGBB
using Color = std::uint32_t;
inline constexpr Color ColorArgb(unsigned a, unsigned r, unsigned g, unsigned b)
{
    // Each channel is masked to 8 bits before shifting, so an out-of-range value cannot spill into
    // its neighbour. ColorArgb(255, 16, 32, 64) is 0xFF102040, and ColorArgb(0, 256, 0, 0) is 0
    // because 256 & 0xff is 0.
    return ((a & 0xffu) << 24) | ((r & 0xffu) << 16) | ((g & 0xffu) << 8) | (b & 0xffu);
}

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

// Render-state values that are floats travel as their bits.
inline std::uint32_t FloatBits(float f)
{
    std::uint32_t u;
    // memcpy copies the representation without breaking aliasing rules. It assumes a 4-byte float:
    // FloatBits(1.0f) is 0x3F800000 under IEEE 754, and BitsFloat reverses it exactly.
    std::memcpy(&u, &f, 4);
    return u;
}
inline float BitsFloat(std::uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// --- Formats, pools, usage, locks ------------------------------------------

enum Format : std::uint32_t {
    // As a back-buffer format, FmtUnknown makes CheckDeviceType accept the adapter's own format.
    FmtUnknown = 0,
    FmtR8G8B8 = 20,
    FmtA8R8G8B8 = 21,
    FmtX8R8G8B8 = 22,
    FmtR5G6B5 = 23,
    FmtX1R5G5B5 = 24,
    FmtA1R5G5B5 = 25,
    FmtD16 = 80,
    FmtIndex16 = 101,
    // The compressed formats store 4×4 blocks. Texture treats them specially when it sizes, locks,
    // uploads and builds mipmaps.
    FmtDxt1 = 0x31545844,
    FmtDxt3 = 0x33545844,
    FmtDxt5 = 0x35545844,
};

// Only PoolManaged textures honour SetLOD; for the other pools it returns 0 and changes nothing.
enum Pool : std::uint32_t { PoolDefault = 0, PoolManaged = 1, PoolSystemMem = 2 };

enum Usage : std::uint32_t {
    // A render-target texture cannot be locked. With UsageAutoGenMipmap, unlocking level 0
    // rebuilds the lower levels.
    UsageRenderTarget = 0x1,
    UsageDepthStencil = 0x2,
    UsageWriteOnly = 0x8,
    UsageDoNotClip = 0x20,
    UsageDynamic = 0x200,
    UsageAutoGenMipmap = 0x400,
};

// Texture::LockRect takes these flags in its flags argument but does not read them.
enum LockFlags : std::uint32_t {
    LockReadOnly = 0x10,
    LockNoSysLock = 0x800,
    LockNoOverwrite = 0x1000,
    LockDiscard = 0x2000,
};

enum MultisampleType : std::uint32_t { MultisampleNone = 0, MultisampleNonMaskable = 1 };

enum SwapEffect : std::uint32_t { SwapDiscard = 1 };
enum PresentInterval : std::uint32_t { PresentIntervalDefault = 0, PresentIntervalOne = 1,
                                       // Immediate uses the top bit, so it cannot collide with a
                                       // small interval count.
                                       PresentIntervalImmediate = 0x80000000u };
enum PresentFlags : std::uint32_t { PresentFlagDiscardDepthStencil = 0x2 };
enum CreateFlags : std::uint32_t { CreateSoftwareVertexProcessing = 0x20 };

// What a device is created and reset with.
struct PresentParams {
    std::uint32_t backBufferWidth = 0;
    std::uint32_t backBufferHeight = 0;
    // Back-buffer size and format describe what the device is created and reset with. The defaults
    // give a windowed, single-buffered, non-multisampled target.
    Format backBufferFormat = FmtUnknown;
    std::uint32_t backBufferCount = 1;
    MultisampleType multiSampleType = MultisampleNone;
    // Quality is an index into the levels CheckDeviceMultiSampleType reports. That function
    // reports 3 levels for the non-maskable type and 1 for none.
    std::uint32_t multiSampleQuality = 0;
    SwapEffect swapEffect = SwapDiscard;
    bool windowed = true;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = FmtUnknown;
    std::uint32_t flags = 0;
    std::uint32_t fullScreenRefreshRate = 0;
    std::uint32_t presentationInterval = PresentIntervalDefault;
};

// Filled from the device by GraphicsSystem::CreateDevice and copied out by GetDeviceCaps.
struct Caps {
    std::uint32_t pixelShaderVersionMajor = 0;
    std::uint32_t pixelShaderVersionMinor = 0;
    // Defaults to 1 because anisotropy 1 means plain filtering, which any device supports.
    std::uint32_t maxAnisotropy = 1;
    std::uint32_t maxTextureWidth = 0;
    std::uint32_t maxTextureHeight = 0;
    std::uint32_t maxTextureBlendStages = 0;
    std::uint32_t maxActiveLights = 0;
};

// --- Vertex formats ----------------------------------------------------------

enum Fvf : std::uint32_t {
    FvfXyz = 0x002,
    FvfXyzRhw = 0x004,
    // The position kind is read only through this mask, so FvfStride tests the masked value rather
    // than each bit.
    FvfPositionMask = 0x00e,
    FvfNormal = 0x010,
    FvfDiffuse = 0x040,
    FvfSpecular = 0x080,
    FvfTex1 = 0x100,
    FvfTex2 = 0x200,
    FvfTexCountMask = 0xf00,
};

// Bytes of one vertex of the format; 0 for a format the layer cannot draw.
std::uint32_t FvfStride(std::uint32_t fvf);

// Numbered from 1, with 0 left unused.
enum PrimitiveType : std::uint32_t {
    PrimPointList = 1,
    PrimLineList = 2,
    PrimLineStrip = 3,
    PrimTriangleList = 4,
    PrimTriangleStrip = 5,
    PrimTriangleFan = 6,
};

// The flags are bits, so a single clear can combine them, for example ClearTarget | ClearZBuffer
// is 0x3.
enum ClearFlags : std::uint32_t { ClearTarget = 0x1, ClearZBuffer = 0x2, ClearStencil = 0x4 };

// --- Transforms, viewport ------------------------------------------------------

enum class TransformType { World, View, Projection };

struct Viewport {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    // Depth maps to 0..1 by default, the full range.
    float minZ = 0, maxZ = 1;
};

struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// --- Render states ---------------------------------------------------------------

enum class RenderState {
    // The entries number from 0 in order, so a state can index a table sized by Count.
    ZEnable,
    ZWriteEnable,
    ZFunc,
    CullMode,
    FillMode,
    Lighting,
    Ambient,
    AlphaBlendEnable,
    SrcBlend,
    DestBlend,
    BlendOp,
    AlphaTestEnable,
    AlphaRef,
    AlphaFunc,
    SpecularEnable,
    LocalViewer,
    NormalizeNormals,
    ColorVertex,
    DiffuseMaterialSource,
    SpecularMaterialSource,
    AmbientMaterialSource,
    EmissiveMaterialSource,
    DepthBias,
    SlopeScaleDepthBias,
    TextureFactor,
    ColorWriteEnable,
    // Accepted and ignored: they mean nothing here.
    DitherEnable,
    Clipping,
    ShadeMode,
    LastPixel,
    FogEnable,
    // Count is the number of states, not a state itself.
    Count
};

enum CmpFunc : std::uint32_t {
    // Each name after CmpNever is one more than the last, so CmpLess is 2 and CmpAlways is 8.
    CmpNever = 1, CmpLess, CmpEqual, CmpLessEqual, CmpGreater, CmpNotEqual, CmpGreaterEqual, CmpAlways
};
enum CullMode : std::uint32_t { CullNone = 1, CullCW = 2, CullCCW = 3 };
enum FillMode : std::uint32_t { FillPoint = 1, FillWireframe = 2, FillSolid = 3 };
enum Blend : std::uint32_t {
    BlendZero = 1, BlendOne, BlendSrcColor, BlendInvSrcColor, BlendSrcAlpha, BlendInvSrcAlpha,
    // Numbered from BlendZero = 1 upward, so BlendSrcAlphaSat is 11.
    BlendDestAlpha, BlendInvDestAlpha, BlendDestColor, BlendInvDestColor, BlendSrcAlphaSat,
};
enum BlendOperation : std::uint32_t {
    BlendOpAdd = 1, BlendOpSubtract, BlendOpRevSubtract, BlendOpMin, BlendOpMax
};
enum MaterialColorSource : std::uint32_t { McsMaterial = 0, McsColor1 = 1, McsColor2 = 2 };
enum ColorWrite : std::uint32_t {
    // These are bits: all four channels together are 15.
    ColorWriteRed = 1, ColorWriteGreen = 2, ColorWriteBlue = 4, ColorWriteAlpha = 8
};

// --- Texture stages and samplers ------------------------------------------------

inline constexpr int kMaxTextureStages = 8;

// Count sizes the per-stage state table, one row for each of the kMaxTextureStages stages.
enum class StageState { ColorOp, ColorArg1, ColorArg2, AlphaOp, AlphaArg1, AlphaArg2, TexCoordIndex, Count };

enum TextureOp : std::uint32_t {
    TopDisable = 1, TopSelectArg1, TopSelectArg2, TopModulate, TopModulate2x, TopModulate4x,
    TopAdd, TopAddSigned, TopAddSigned2x, TopSubtract, TopAddSmooth, TopBlendDiffuseAlpha,
    TopBlendTextureAlpha, TopBlendFactorAlpha, TopBlendTextureAlphaPM, TopBlendCurrentAlpha,
    // TopLast marks the highest operation, 16, so a value above it can be recognised as out of
    // range.
    TopLast = TopBlendCurrentAlpha
};

// The low four bits pick the source and the higher bits modify it. TaTexture | TaComplement is
// 0x12, and masking it with TaSelectMask gives back 2, the texture.
enum TextureArg : std::uint32_t {
    TaDiffuse = 0, TaCurrent = 1, TaTexture = 2, TaTFactor = 3, TaSpecular = 4,
    TaSelectMask = 0xf, TaComplement = 0x10, TaAlphaReplicate = 0x20,
};

enum class SamplerState { AddressU, AddressV, BorderColor, MagFilter, MinFilter, MipFilter, MaxMipLevel, MaxAnisotropy, Count };

enum TextureAddress : std::uint32_t { AddressWrap = 1, AddressMirror, AddressClamp, AddressBorder };
// FilterNone is 0, unlike most enums here, so a zeroed mip filter means no mipmapping.
enum TextureFilter : std::uint32_t { FilterNone = 0, FilterPoint, FilterLinear, FilterAnisotropic };

// --- Lights and material ------------------------------------------------------------

inline constexpr int kMaxActiveLights = 30;

enum LightType : std::uint32_t { LightPoint = 1, LightSpot = 2, LightDirectional = 3 };

struct Light {
    // By default a light is directional, shines white along +z and has no specular or ambient
    // part.
    LightType type = LightDirectional;
    ColorValue diffuse{1, 1, 1, 0};
    ColorValue specular{};
    ColorValue ambient{};
    Vec3 position{};
    Vec3 direction{0, 0, 1};
    float range = 0;
    float falloff = 0;
    float attenuation0 = 0;
    float attenuation1 = 0;
    float attenuation2 = 0;
    float theta = 0;
    float phi = 0;
};

struct Material {
    ColorValue diffuse{};
    ColorValue ambient{};
    ColorValue specular{};
    ColorValue emissive{};
    // Every colour and the power start at zero, so an untouched material reflects nothing.
    float power = 0;
};

}  // namespace plat
