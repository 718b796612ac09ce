#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/CPResult.h"
#include "core/CPTask.h"

namespace plat {
class GraphicsDevice;
class Texture;
class VideoStream;
}

// Plays a video of Data\Video into a texture, so that every material naming
// the texture "video" shows it. A kernel task: Start runs a prepared stream,
// Update copies the newest frame whose time has come, and the end of the
// stream sends "video_end" to the scripts of the category "interface".
// Created and owned by the texture manager.
class CPAVIPlayer : public CPTask {
public:
    CPAVIPlayer();
    ~CPAVIPlayer() override;

    std::uint32_t GetObjectSize() override { return 116; }
    std::string GetTypeName() override { return "CPAVIPlayer"; }
    bool Start() override;
    void Suspend() override {}
    void Update() override;
    void Resume() override {}
    void Stop() override;
    int GetKind() override { return 3; }

    // Prepares the stream of Data\Video\<name> and the texture, stopped.
    HRESULT OpenVideo(const std::string& name);
    // The device the texture is made on, given by the texture manager.
    void SetDevice(plat::GraphicsDevice* device) { m_device = device; }

    bool IsPlaying() const { return m_playing; }
    bool IsPrepared() const { return m_stream != nullptr; }
    plat::Texture* GetTexture() const { return m_texture; }
    std::int32_t GetTextureWidth() const { return m_textureWidth; }
    std::int32_t GetTextureHeight() const { return m_textureHeight; }
    std::int32_t GetVideoWidth() const { return m_videoWidth; }
    std::int32_t GetVideoHeight() const { return m_videoHeight; }

    // 2 below 2, else the smallest power of two strictly above n.
    static std::int32_t NextPowerOfTwo(std::int32_t n);
    // Attenuation in hundredths of a decibel for a volume from 0 to 1.
    static std::int32_t VolumeToAttenuation(float volume);

    // Lets go of the file and its sound track.
    void ReleaseStreams();

private:
    void ReleaseTexture();
    // Points the manager's "video" entry at the current texture (or none).
    void UpdateTextureEntry();
    void SendVideoEnd();

    std::unique_ptr<plat::VideoStream> m_stream;
    plat::Texture* m_texture = nullptr;  // owned
    plat::GraphicsDevice* m_device = nullptr;
    std::int32_t m_textureWidth = 0;
    std::int32_t m_textureHeight = 0;
    std::int32_t m_textureDepth = -1;
    std::int32_t m_videoWidth = 0;
    std::int32_t m_videoHeight = 0;
    bool m_playing = false;
    // A video that could not be opened still ends, at its first update.
    bool m_endPending = false;
};

extern CPAVIPlayer* g_videoPlayer;
