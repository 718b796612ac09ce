/*
 * Plays a video stream into a power-of-two texture that the texture manager's "video" entry points
 * at. OpenVideo drops any previous stream, opens the new one and reuses or recreates the texture
 * to fit it. It then leaves the stream stopped. Start rewinds and runs it. Each Update copies a
 * new frame into the top-left corner of the texture. When the stream ends, or on the first Update
 * after a failed open, Update sends "video_end". Stop halts the stream but keeps it prepared.
 */
#include "Render/CPAVIPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/Texture.h"
#include "platform/video/VideoStream.h"
#include "Render/CPTexture.h"
#include "Render/CPTextureManager.h"
#include "script/CPScriptManager.h"

// Points at the player constructed last. A destructor clears it only while it still points at that
// player.
CPAVIPlayer* g_videoPlayer = nullptr;

namespace {
void LogFailure(int line, const char* call, const std::string& detail)
{
    LogPlatformError("Render\\PAVIPlayer", line, call, detail.c_str());
}
}  // namespace

CPAVIPlayer::CPAVIPlayer()
{
    g_videoPlayer = this;
}

CPAVIPlayer::~CPAVIPlayer()
{
    ReleaseStreams();
    ReleaseTexture();
    if (g_videoPlayer == this) g_videoPlayer = nullptr;
}

// The loop doubles p while p <= n, giving a strictly larger power. For example, 640 gives 1024,
// 512 also gives 1024, and 2 gives 4. The loop stops at 1 << 30, so larger n answer 1 << 30.
std::int32_t CPAVIPlayer::NextPowerOfTwo(std::int32_t n)
{
    if (n < 2) return 2;
    std::int32_t p = 2;
    while (p <= n && p < (1 << 30)) p <<= 1;
    return p;
}

// The curve is a fourth power of (1 - volume). Volume 1 gives 0, volume 0.5 gives -7000 * 0.0625 =
// -437 after truncation, and volume 0 gives -7000.
std::int32_t CPAVIPlayer::VolumeToAttenuation(float volume)
{
    const double quiet = 1.0 - static_cast<double>(volume);
    return static_cast<std::int32_t>(-7000.0 * quiet * quiet * quiet * quiet);
}

void CPAVIPlayer::ReleaseStreams()
{
    m_stream.reset();
}

void CPAVIPlayer::ReleaseTexture()
{
    if (!m_texture) return;
    m_texture->Release();
    m_texture = nullptr;
    m_textureWidth = m_textureHeight = 0;
    // With a depth of -1, no screen depth matches, so the next OpenVideo cannot keep a texture
    // that is gone.
    m_textureDepth = -1;
    // The entry never outlives the texture it shows.
    UpdateTextureEntry();
}

void CPAVIPlayer::UpdateTextureEntry()
{
    // Without a manager or a "video" entry there is nothing to point, and the call does nothing.
    if (!g_textureManager) return;
    if (CPTexture* entry = g_textureManager->FindTexture(CPTextureManager::kVideoTexture))
        entry->SetVideoTexture(m_texture, static_cast<std::uint32_t>(m_textureWidth),
                               static_cast<std::uint32_t>(m_textureHeight));
}

HRESULT CPAVIPlayer::OpenVideo(const std::string& name)
{
    // Clears an end left pending by an earlier failed open, so only this open's outcome can raise
    // one.
    m_endPending = false;

    ReleaseStreams();
    m_playing = false;
    const std::string path = "Data\\Video\\" + name;
    // Without a device (the renderer stopped, as at shutdown, when a script
    // that never ran makes its first pass) there is nothing to play into.
    if (!m_device) {
        GetLog()->Write(kLogVerbose, "%s: not played, no graphics device\n", path.c_str());
        m_endPending = true;
        return E_FAIL;
    }
    // A 32-bit screen takes X8R8G8B8, and any other depth takes R5G6B5. The texture format at the
    // CreateTexture call follows the same test, so frame rows copy byte for byte.
    const plat::VideoPixels pixels = screenBPP == 32 ? plat::VideoPixels::X8R8G8B8 : plat::VideoPixels::R5G6B5;
    std::string detail;
    std::unique_ptr<plat::VideoStream> stream = plat::VideoStream::Open(path, pixels, detail);
    if (!stream) {
        LogFailure(__LINE__, "VideoStream::Open", detail);
        m_endPending = true;
        return E_FAIL;
    }

    // The texture is rounded up on each axis. For example, a 640 x 480 video gets a 1024 x 512
    // texture.
    const std::int32_t width = NextPowerOfTwo(stream->GetWidth());
    const std::int32_t height = NextPowerOfTwo(stream->GetHeight());
    const plat::Caps& caps = m_device->GetCaps();
    // A cap of zero is treated as no limit on that axis.
    if ((caps.maxTextureWidth && static_cast<std::uint32_t>(width) > caps.maxTextureWidth) ||
        (caps.maxTextureHeight && static_cast<std::uint32_t>(height) > caps.maxTextureHeight)) {
        LogFailure(__LINE__, "CreateTexture", path + ": frames too large for a texture");
        m_endPending = true;
        return E_FAIL;
    }

    // The texture is reused only when it was made on the same device, at the current screen depth
    // and at exactly this size. Any other case releases it and makes a new one.
    const bool keep = m_texture && m_texture->GetDevice() == m_device && m_textureDepth == screenBPP &&
                      m_textureWidth == width && m_textureHeight == height;
    if (!keep) {
        ReleaseTexture();
        const plat::Format format = screenBPP == 32 ? plat::FmtX8R8G8B8 : plat::FmtR5G6B5;
        const plat::Result r = m_device->CreateTexture(static_cast<std::uint32_t>(width),
                                                       static_cast<std::uint32_t>(height), 1, 0, format,
                                                       plat::PoolManaged, &m_texture);
        if (plat::Failed(r)) {
            // The pointer is cleared even on failure, so nothing the call may have written is
            // kept.
            m_texture = nullptr;
            LogFailure(__LINE__, "CreateTexture", std::string(plat::ResultName(r)) + ": " + path);
            m_endPending = true;
            return E_FAIL;
        }
        m_textureWidth = width;
        m_textureHeight = height;
        m_textureDepth = screenBPP;
        UpdateTextureEntry();
    }

    // The stream is taken over only once the texture is ready. On every earlier failure the local
    // stream is destroyed on return, and m_stream stays empty from the release above.
    m_stream = std::move(stream);
    m_videoWidth = m_stream->GetWidth();
    m_videoHeight = m_stream->GetHeight();
    m_stream->SetVolume(VolumeToAttenuation(soundVolume));
    m_stream->Stop();
    m_playing = false;
    // This runs whether or not the texture was kept, so the entry always carries the current
    // texture and size.
    UpdateTextureEntry();
    return S_OK;
}

bool CPAVIPlayer::Start()
{
    // Calling Start while already playing neither rewinds nor restarts the stream.
    if (m_stream && !m_playing) {
        m_stream->Rewind();
        m_stream->Run();
        m_playing = true;
    }
    return CPTask::Start();
}

void CPAVIPlayer::SendVideoEnd()
{
    if (CPScriptManager* scripts = GetScriptManager()) scripts->SendCommandByCategory("interface", "video_end", "");
}

void CPAVIPlayer::Update()
{
    // A failed open still ends. The end is sent once, here, with no stream needed, and the pending
    // flag is cleared first so it fires only once.
    if (m_endPending) {
        m_endPending = false;
        SendVideoEnd();
        return;
    }
    if (!m_stream || !m_playing) return;

    switch (m_stream->Update()) {
    case plat::VideoStream::Frame::New: {
        // A frame is dropped when there is no texture or the lock fails. The stream still moves
        // on.
        if (!m_texture) return;
        plat::LockedRect locked;
        // Only the video's own area at the top-left is locked and written. The rest of the
        // power-of-two texture is left as it was.
        const plat::Rect rect{0, 0, m_videoWidth, m_videoHeight};
        if (plat::Failed(m_texture->LockRect(0, &locked, &rect, 0))) return;
        const std::uint8_t* source = m_stream->GetPixels();
        auto* dest = static_cast<std::uint8_t*>(locked.bits);
        const int sourcePitch = m_stream->GetPitch();
        // The frame's own pixels only: its rows carry padding past the width.
        const int rowBytes = m_videoWidth * (m_textureDepth == 32 ? 4 : 2);
        // The smallest of the three widths keeps each copy inside both the source row and the
        // destination row. For example, a 640-wide frame at 32 bits copies 2560 bytes per row.
        const std::size_t row = static_cast<std::size_t>(std::min({rowBytes, sourcePitch, locked.pitch}));
        for (std::int32_t y = 0; y < m_videoHeight; ++y) {
            std::memcpy(dest, source, row);
            source += sourcePitch;
            dest += locked.pitch;
        }
        m_texture->UnlockRect(0);
        break;
    }
    case plat::VideoStream::Frame::NotYet:
        break;
    // After the end, m_playing is false, so later Updates return early until Start runs the stream
    // again from the start.
    case plat::VideoStream::Frame::End:
        SendVideoEnd();
        m_stream->Stop();
        m_playing = false;
        break;
    }
}

void CPAVIPlayer::Stop()
{
    // The stream is only stopped, not released, so IsPrepared stays true.
    if (m_stream) m_stream->Stop();
    m_playing = false;
    CPTask::Stop();
}
