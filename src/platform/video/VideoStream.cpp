/*
 * Plays a video file through libavformat, libavcodec and libswscale. Open resolves the path, opens
 * the best video stream, and allocates one surface for the stream's size in either BGR0 or RGB565.
 * It can also open a MusicStream on the same file for the sound. A performance-counter clock,
 * started by Run and frozen by Stop, sets which frame is due. Each Update decodes one frame ahead
 * into pending, takes every frame whose time has come, and converts only the latest into the
 * surface. Rewind seeks back to the start and resets the decode state and the clock.
 */
#include "platform/video/VideoStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/sound/AvError.h"
#include "platform/sound/MusicStream.h"
#include "platform/system/Clock.h"
#include "platform/system/FileSystem.h"

namespace plat {

namespace {

double Seconds(std::int64_t counts)
{
    // The counter frequency is queried once. If the query fails, counts are taken as milliseconds.
    // For example, 3000000 counts at 10 MHz are 0.3 s.
    static const double frequency = [] {
        std::int64_t f = 0;
        return QueryPerformanceFrequency(f) && f > 0 ? static_cast<double>(f) : 1000.0;
    }();
    return static_cast<double>(counts) / frequency;
}

// Packets read in one Update without a frame coming out: a file that keeps
// the decoder hungry is read a slice at a time, never in one long stall.
constexpr int kPacketsPerUpdate = 256;

// Seconds a frame may follow the one before it.
constexpr double kLongestGap = 10.0;

// Row alignment of the frame surface: the widest vector the scaler uses.
constexpr int kSurfaceAlign = 64;

}  // namespace

// pending holds the frame decoded ahead; shown holds the frame last taken, which is the one
// converted into the surface.
struct VideoStream::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* pending = nullptr;  // decoded, its time not yet come
    AVFrame* shown = nullptr;
    int streamIndex = -1;
    // Kept only when the stream's own time base is not positive.
    AVRational timeBase{1, 25};
    double frameDuration = 0.04;
    // Subtracted from every stamp, so the stream's first frame falls at time 0.
    std::int64_t startPts = 0;

    int width = 0, height = 0;
    VideoPixels pixels = VideoPixels::X8R8G8B8;
    AVPixelFormat outFormat = AV_PIX_FMT_BGR0;
    // Laid out by the media library: its scaler writes whole vector blocks,
    // so each row is aligned and padded and the image has slack at its end.
    std::uint8_t* surface[4] = {nullptr, nullptr, nullptr, nullptr};
    int pitches[4] = {0, 0, 0, 0};

    bool hasPending = false;
    double pendingTime = 0.0;
    double lastEnd = 0.0;  // when the last frame taken stops being shown
    // The time given to a frame without a usable stamp: one frameDuration after the previous
    // frame's time.
    double nextGuess = 0.0;
    // inputDone: the container is read out and the decoder has been sent its flush. decodedAll:
    // the decoder has given its last frame or failed.
    bool inputDone = false;
    bool decodedAll = false;

    bool running = false;
    double position = 0.0;  // stream time when the clock last stopped
    // Counter value when the clock last started or was rewound.
    std::int64_t runStart = 0;

    std::unique_ptr<MusicStream> sound;

    ~Impl()
    {
        // The sound is closed first, before the media objects are freed.
        sound.reset();
        av_frame_free(&pending);
        av_frame_free(&shown);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        // av_image_alloc made one buffer for all planes, so freeing surface[0] frees the whole
        // image.
        av_freep(&surface[0]);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool OpenDecoder(const std::string& path, std::string& detail)
    {
        int rc = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        if (rc < 0) {
            detail = path + ": " + AvErrorText(rc);
            return false;
        }
        // A garbled header must not send the probe through the whole file.
        format->max_analyze_duration = 5 * AV_TIME_BASE;
        if ((rc = avformat_find_stream_info(format, nullptr)) < 0) {
            detail = path + ": " + AvErrorText(rc);
            return false;
        }
        const AVCodec* decoder = nullptr;
        streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (streamIndex < 0 || !decoder) {
            detail = path + ": no video stream that can be decoded";
            return false;
        }
        const AVStream* stream = format->streams[streamIndex];
        width = stream->codecpar->width;
        height = stream->codecpar->height;
        if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
            detail = path + ": frames of " + std::to_string(width) + "x" + std::to_string(height) +
                     " are beyond what a texture holds";
            return false;
        }
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0) {
            detail = path + ": the video decoder cannot be set up";
            return false;
        }
        // The decoder too refuses frames bigger than any texture.
        codec->max_pixels = static_cast<std::int64_t>(kMaxSize) * kMaxSize;
        // No decoder threads are started; all decoding runs inside Update on the caller's thread.
        codec->thread_count = 1;
        if ((rc = avcodec_open2(codec, decoder, nullptr)) < 0) {
            detail = path + ": the video decoder cannot be opened: " + AvErrorText(rc);
            return false;
        }
        if (stream->time_base.num > 0 && stream->time_base.den > 0) timeBase = stream->time_base;
        const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        // For example, a rate of 30000/1001 gives about 0.0334 s per frame. The result is kept
        // between 0.001 and 1 s.
        if (rate.num > 0 && rate.den > 0) frameDuration = std::clamp(av_q2d(av_inv_q(rate)), 0.001, 1.0);
        startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;

        packet = av_packet_alloc();
        pending = av_frame_alloc();
        shown = av_frame_alloc();
        if (!packet || !pending || !shown) {
            detail = "out of memory";
            return false;
        }
        // BGR0 bytes read as the 32-bit X8R8G8B8 layout on a little-endian machine.
        outFormat = pixels == VideoPixels::X8R8G8B8 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_RGB565LE;
        if (av_image_alloc(surface, pitches, width, height, outFormat, kSurfaceAlign) < 0) {
            detail = "out of memory";
            return false;
        }
        const int size = av_image_get_buffer_size(outFormat, width, height, kSurfaceAlign);
        // The whole buffer, padding included, is zeroed, so the surface reads as black until a
        // first frame is converted.
        std::fill_n(surface[0], size > 0 ? size : 0, std::uint8_t{0});
        return true;
    }

    double Position() const
    {
        // While running, the time since runStart is added to the frozen position.
        return running ? position + Seconds(QueryPerformanceCounter() - runStart) : position;
    }

    double FrameTime(const AVFrame* frame)
    {
        const std::int64_t pts = frame->best_effort_timestamp;
        double t = nextGuess;
        if (pts != AV_NOPTS_VALUE) {
            const double seconds = (static_cast<double>(pts) - static_cast<double>(startPts)) * av_q2d(timeBase);
            // A stamp far beyond the last one is taken as broken, not waited
            // for: a garbled file must not hold a script waiting for the end.
            if (std::isfinite(seconds) && seconds <= nextGuess + kLongestGap) t = std::max(seconds, 0.0);
        }
        nextGuess = t + frameDuration;
        return t;
    }

    // Decodes the next frame into pending; false when the stream has no more.
    bool DecodeNext()
    {
        // Only packets read without error count toward the limit. Reaching it returns false
        // without setting decodedAll, so the next Update resumes decoding.
        for (int packets = 0; packets < kPacketsPerUpdate;) {
            const int rc = avcodec_receive_frame(codec, pending);
            if (rc == 0) {
                // A frame with no size, or one too large, is dropped, and the decoder is asked
                // again.
                if (pending->width < 1 || pending->height < 1 || pending->width > kMaxSize ||
                    pending->height > kMaxSize) {
                    av_frame_unref(pending);
                    continue;
                }
                pendingTime = FrameTime(pending);
                hasPending = true;
                return true;
            }
            // EAGAIN after the flush, or any other error such as end of stream, ends decoding for
            // good until Rewind.
            if (rc != AVERROR(EAGAIN) || inputDone) {
                decodedAll = true;
                return false;
            }
            if (av_read_frame(format, packet) < 0) {
                inputDone = true;
                // The flush packet makes the decoder release the frames it still buffers.
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            ++packets;
            // A packet the decoder rejects is skipped; the next may be good.
            if (packet->stream_index == streamIndex) avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
        return false;
    }

    bool Convert()
    {
        // The cached scaler is reused while the frame's size and format stay the same. A frame of
        // a different size is scaled to the stream's size.
        scaler = sws_getCachedContext(scaler, shown->width, shown->height, static_cast<AVPixelFormat>(shown->format),
                                      width, height, outFormat, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return false;
        // sws_scale answers the number of output rows written.
        return sws_scale(scaler, shown->data, shown->linesize, 0, shown->height, surface, pitches) > 0;
    }

    Frame Update()
    {
        // The clock is read once, so every frame in this call is judged against the same moment.
        const double now = Position();
        bool taken = false;
        for (;;) {
            if (!hasPending && (decodedAll || !DecodeNext())) break;
            // A frame whose time has not come stays pending for a later Update.
            if (pendingTime > now) break;
            // Due: it replaces whatever was due before it, unconverted.
            av_frame_unref(shown);
            av_frame_move_ref(shown, pending);
            hasPending = false;
            // The taken frame counts as shown until its own duration has passed.
            lastEnd = pendingTime + frameDuration;
            taken = true;
        }
        // A failed conversion reports no new frame and falls through to the End or NotYet test.
        if (taken && Convert()) return Frame::New;
        // End waits for the last frame's full duration: a last frame at 9.96 s with 0.04 s frames
        // ends when the position reaches 10.0.
        if (decodedAll && !hasPending && now >= lastEnd) return Frame::End;
        return Frame::NotYet;
    }
};

std::unique_ptr<VideoStream> VideoStream::Open(const std::string& path, VideoPixels pixels, std::string& detail,
                                               bool withSound)
{
    static std::once_flag quietLog;
    // The media library's log is cut to fatal messages once per process.
    std::call_once(quietLog, [] { av_log_set_level(AV_LOG_FATAL); });

    auto impl = std::make_unique<Impl>();
    impl->pixels = pixels;
    // The resolved path opens both the picture and the sound, so both read the same file.
    const std::string resolved = ResolvePath(path);
    if (!impl->OpenDecoder(resolved, detail)) return nullptr;
    // No sound track or no sound device: the picture plays silent.
    int result = 0;
    std::string soundDetail;
    // A sound failure's result and detail are discarded; sound stays null.
    if (withSound) impl->sound = MusicStream::Open(resolved, result, soundDetail);
    return std::unique_ptr<VideoStream>(new VideoStream(std::move(impl)));
}

VideoStream::VideoStream(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

VideoStream::~VideoStream() = default;

int VideoStream::GetWidth() const
{
    return m_impl->width;
}

int VideoStream::GetHeight() const
{
    return m_impl->height;
}

double VideoStream::GetPosition() const
{
    return m_impl->Position();
}

void VideoStream::Run()
{
    // A second Run leaves the clock alone, so Run and Stop can be called repeatedly.
    if (m_impl->running) return;
    m_impl->runStart = QueryPerformanceCounter();
    m_impl->running = true;
    if (m_impl->sound) m_impl->sound->Run();
}

void VideoStream::Stop()
{
    if (!m_impl->running) return;
    // The elapsed time is folded into position before the clock stops, so it resumes from there.
    m_impl->position = m_impl->Position();
    m_impl->running = false;
    if (m_impl->sound) m_impl->sound->Stop();
}

bool VideoStream::IsRunning() const
{
    return m_impl->running;
}

bool VideoStream::Rewind()
{
    Impl& s = *m_impl;
    // The first try seeks all streams to time 0; if that fails, a backward seek on the video
    // stream to startPts is tried.
    if (avformat_seek_file(s.format, -1, INT64_MIN, 0, 0, 0) < 0 &&
        av_seek_frame(s.format, s.streamIndex, s.startPts, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(s.codec);
    av_frame_unref(s.pending);
    s.hasPending = false;
    s.inputDone = false;
    s.decodedAll = false;
    s.lastEnd = 0.0;
    s.nextGuess = 0.0;
    s.position = 0.0;
    // A running clock counts again from now, and a stopped one stays at 0.
    s.runStart = QueryPerformanceCounter();
    if (s.sound) s.sound->SetPosition(0.0);
    return true;
}

VideoStream::Frame VideoStream::Update()
{
    return m_impl->Update();
}

const std::uint8_t* VideoStream::GetPixels() const
{
    return m_impl->surface[0];
}

int VideoStream::GetPitch() const
{
    // Rows are aligned to 64 bytes, so the pitch can be wider than the width times the pixel size.
    return m_impl->pitches[0];
}

bool VideoStream::HasSound() const
{
    return m_impl->sound != nullptr;
}

void VideoStream::SetVolume(int volume)
{
    // The volume is held between -10000 and 0 before it reaches the sound stream.
    if (m_impl->sound) m_impl->sound->SetVolume(std::clamp(volume, -10000, 0));
}

}  // namespace plat
