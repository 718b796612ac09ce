/*
 * Streams an audio file into one sound source. Open acquires the shared output, opens the decoder
 * and a resampler to interleaved stereo 16-bit at the file's own rate, creates a source with four
 * buffers, and then starts a thread. That thread calls Service every 10 ms: played buffers are
 * unqueued, refilled from the decoder and queued again. The public calls lock the same mutex and
 * change the flags that Service reads: Run lets it play, Stop pauses, and SetPosition seeks and
 * resets the decode state. A single MusicComplete event is queued once everything has played.
 */
#include "platform/sound/MusicStream.h"

#include <AL/al.h>
#include <AL/alext.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/AvError.h"
#include "platform/sound/AudioOutput.h"
#include "platform/system/FileSystem.h"

namespace plat {

namespace {

// Four buffers of 4096 frames keep about 0.37 s queued at 44100 Hz, far more than the 10 ms
// between services.
constexpr int kBufferCount = 4;
constexpr int kFramesPerBuffer = 4096;
constexpr auto kServiceInterval = std::chrono::milliseconds(10);

}  // namespace

// The decoder and the output source of one stream. Everything below is
// guarded by mutex: the main thread's calls and the stream's thread take
// turns.
struct MusicStream::Impl {
    // Held for the stream's lifetime so the device and context outlive the source and buffers.
    std::shared_ptr<AudioOutput> output;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    int sampleRate = 0;

    ALuint source = 0;
    ALuint buffers[kBufferCount] = {};
    // Buffer names not queued on the source; Service fills these and SetPosition returns buffers
    // here after a stop.
    std::vector<ALuint> freeBuffers;
    // Converted samples waiting for a buffer, interleaved left and right, so one frame is two
    // entries.
    std::vector<std::int16_t> pcm;

    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    bool quit = false;
    bool running = false;
    bool inputDone = false;    // the demuxer has no more packets
    bool decodedAll = false;   // the decoder has no more samples
    bool completePosted = false;
    int volume = VolumeMax;
    std::deque<Event> events;

    ~Impl()
    {
        // The quit flag is set under the lock and the thread is woken so wait_for returns at once;
        // the join comes before anything is freed, so the thread never touches freed members.
        if (thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                quit = true;
            }
            wake.notify_all();
            thread.join();
        }
        if (source) {
            alSourceStop(source);
            // Detaching the buffers from the source leaves them free to be deleted.
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
        }
        for (ALuint b : buffers)
            if (b) alDeleteBuffers(1, &b);
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool OpenDecoder(const std::string& path, std::string& detail)
    {
        // On any failure the members opened so far stay set and are released by ~Impl when Open
        // drops impl.
        int rc = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        if (rc < 0) {
            detail = path + ": " + AvErrorText(rc);
            return false;
        }
        if ((rc = avformat_find_stream_info(format, nullptr)) < 0) {
            detail = path + ": " + AvErrorText(rc);
            return false;
        }
        const AVCodec* decoder = nullptr;
        streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (streamIndex < 0 || !decoder) {
            detail = path + ": no audio stream that can be decoded";
            return false;
        }
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, format->streams[streamIndex]->codecpar) < 0 ||
            (rc = avcodec_open2(codec, decoder, nullptr)) < 0) {
            detail = path + ": the audio decoder cannot be opened";
            return false;
        }
        sampleRate = codec->sample_rate;
        // Checked against the platform's supported range before the resampler and output are set
        // up.
        if (sampleRate < static_cast<int>(FrequencyMin) || sampleRate > static_cast<int>(FrequencyMax) ||
            codec->ch_layout.nb_channels < 1) {
            detail = path + ": unsupported sample rate or channel count";
            return false;
        }
        return OpenResampler(detail);
    }

    bool OpenResampler(std::string& detail)
    {
        // The old resampler is freed first, which also drops any samples it still buffered; this
        // matters when SetPosition calls it again after a seek.
        swr_free(&resampler);
        AVChannelLayout in{};
        // A layout with unspecified order gets the default layout for its channel count, so the
        // resampler still knows how to mix it down to stereo.
        if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&in, codec->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&in, &codec->ch_layout);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // The input and output rates are equal, so only the sample format and channel mix change.
        const int rc = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, sampleRate, &in,
                                           codec->sample_fmt, sampleRate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (rc < 0 || swr_init(resampler) < 0) {
            detail = "the resampler cannot be set up";
            return false;
        }
        return true;
    }

    bool OpenOutput(std::string& detail)
    {
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame) {
            detail = "out of memory";
            return false;
        }
        // Clears any pending error so the check below refers only to alGenSources.
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            // Names are zeroed on failure so ~Impl does not delete names that were never created.
            source = 0;
            detail = "no sound source is left";
            return false;
        }
        alGenBuffers(kBufferCount, buffers);
        if (alGetError() != AL_NO_ERROR) {
            for (ALuint& b : buffers) b = 0;
            detail = "no sound buffer is left";
            return false;
        }
        freeBuffers.assign(buffers, buffers + kBufferCount);
        // Relative at the origin with no roll-off, so the music ignores the listener's position
        // and distance.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        if (output->HasDirectChannels()) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        ApplyVolume();
        return true;
    }

    // Gain is 10^(volume/2000), so volume reads as hundredths of a decibel: -2000 gives 0.1, a 20
    // dB cut.
    void ApplyVolume() { alSourcef(source, AL_GAIN, std::pow(10.0f, static_cast<float>(volume) / 2000.0f)); }

    void AppendConverted(const std::uint8_t** input, int inputFrames)
    {
        // An upper bound on the output frames for this input plus what the resampler holds; pcm
        // grows by that, then shrinks to the frames actually made, and an error counts as none.
        const int room = swr_get_out_samples(resampler, inputFrames);
        if (room <= 0) return;
        const std::size_t at = pcm.size();
        pcm.resize(at + static_cast<std::size_t>(room) * 2);
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(pcm.data() + at);
        const int made = swr_convert(resampler, &out, room, input, inputFrames);
        pcm.resize(at + static_cast<std::size_t>(made > 0 ? made : 0) * 2);
    }

    // Decodes until pcm holds a buffer's worth of frames or the stream ends.
    void DecodeChunk()
    {
        // The limit is 8192 entries, that is 4096 stereo frames.
        while (!decodedAll && pcm.size() < static_cast<std::size_t>(kFramesPerBuffer) * 2) {
            const int rc = avcodec_receive_frame(codec, frame);
            if (rc == 0) {
                AppendConverted(const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
                av_frame_unref(frame);
            } else if (rc == AVERROR(EAGAIN) && !inputDone) {
                if (av_read_frame(format, packet) < 0) {
                    inputDone = true;
                    avcodec_send_packet(codec, nullptr);
                } else {
                    // Packets from other streams in the file are discarded.
                    if (packet->stream_index == streamIndex) avcodec_send_packet(codec, packet);
                    av_packet_unref(packet);
                }
            } else {
                // The end, or a decoder that cannot go on: what is left in
                // the resampler is the last of the stream.
                AppendConverted(nullptr, 0);
                decodedAll = true;
            }
        }
    }

    // Refills the output with what it has played and keeps it playing.
    void Service()
    {
        // The thread calls this even before Run, and nothing happens until running is set.
        if (!running) return;
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
            freeBuffers.push_back(b);
        }
        while (!freeBuffers.empty()) {
            DecodeChunk();
            // Up to 4096 frames per buffer, with 4 bytes per frame (two 16-bit channels) in
            // alBufferData.
            const std::size_t frames = std::min<std::size_t>(pcm.size() / 2, kFramesPerBuffer);
            if (frames == 0) break;
            const ALuint b = freeBuffers.back();
            freeBuffers.pop_back();
            alBufferData(b, AL_FORMAT_STEREO16, pcm.data(), static_cast<ALsizei>(frames * 4), sampleRate);
            alSourceQueueBuffers(source, 1, &b);
            pcm.erase(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(frames * 2));
        }
        ALint queued = 0, state = AL_INITIAL;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // Restarts the source both at the first fill and after it ran dry and stopped on its own.
        if (queued > 0 && state != AL_PLAYING) alSourcePlay(source);
        // completePosted keeps the 10 ms loop from posting the event again; SetPosition clears it.
        if (queued == 0 && decodedAll && pcm.empty() && !completePosted) {
            events.push_back(MusicComplete);
            completePosted = true;
        }
    }

    void Loop()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!quit) {
            Service();
            // The lock is released while waiting, which lets the public calls and ~Impl run in
            // between.
            wake.wait_for(lock, kServiceInterval);
        }
    }
};

std::unique_ptr<MusicStream> MusicStream::Open(const std::string& path, int& result, std::string& detail)
{
    static std::once_flag quietLog;
    // The media libraries' log level is process-wide, so it is lowered once for all streams.
    std::call_once(quietLog, [] { av_log_set_level(AV_LOG_FATAL); });

    auto impl = std::make_unique<Impl>();
    impl->output = AudioOutput::Acquire(result);
    if (!impl->output) {
        detail = "no sound device";
        return nullptr;
    }
    // ResolvePath's result is opened, not the given path; on failure result is SoundFailed and
    // detail comes from the step that failed.
    if (!impl->OpenDecoder(ResolvePath(path), detail) || !impl->OpenOutput(detail)) {
        result = SoundFailed;
        return nullptr;
    }
    Impl* raw = impl.get();
    // The raw pointer stays valid because moving the unique_ptr does not move the Impl, and ~Impl
    // joins the thread before it is freed.
    raw->thread = std::thread([raw] { raw->Loop(); });
    result = SoundOk;
    return std::unique_ptr<MusicStream>(new MusicStream(std::move(impl)));
}

MusicStream::MusicStream(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

MusicStream::~MusicStream() = default;

int MusicStream::Run()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->running = true;
    // Serviced at once, so playback starts without waiting for the thread's next turn.
    m_impl->Service();
    return SoundOk;
}

int MusicStream::Stop()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->running = false;
    // Pausing keeps the queued buffers, so Run resumes where it stopped.
    alSourcePause(m_impl->source);
    return SoundOk;
}

int MusicStream::SetPosition(double seconds)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    Impl& s = *m_impl;
    // The negated test also rejects NaN.
    if (!(seconds >= 0.0)) return SoundInvalidParam;
    // Stopping marks every queued buffer processed, so the loop below returns them all to
    // freeBuffers.
    alSourceStop(s.source);
    ALint processed = 0;
    alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint b = 0;
        alSourceUnqueueBuffers(s.source, 1, &b);
        s.freeBuffers.push_back(b);
    }
    // Stream index -1 takes the position in AV_TIME_BASE units: 2.5 s becomes 2500000. Allowing
    // any timestamp up to the target lands at or before it.
    const std::int64_t target = static_cast<std::int64_t>(seconds * AV_TIME_BASE);
    if (avformat_seek_file(s.format, -1, INT64_MIN, target, target, 0) < 0) return SoundFailed;
    // Frames decoded before the seek are dropped from the decoder.
    avcodec_flush_buffers(s.codec);
    std::string detail;
    if (!s.OpenResampler(detail)) return SoundFailed;
    s.pcm.clear();
    s.inputDone = false;
    s.decodedAll = false;
    s.completePosted = false;
    // Refills the queue from the new position; the source plays only if running is set.
    s.Service();
    return SoundOk;
}

int MusicStream::GetState(State& state)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Reflects only Run and Stop: the state stays MusicRunning after MusicComplete.
    state = m_impl->running ? MusicRunning : MusicStopped;
    return SoundOk;
}

// Events come out in the order they were posted; an empty queue yields MusicNoEvent and false.
bool MusicStream::GetEvent(Event& event)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (m_impl->events.empty()) {
        event = MusicNoEvent;
        return false;
    }
    event = m_impl->events.front();
    m_impl->events.pop_front();
    return true;
}

int MusicStream::SetVolume(int volume)
{
    // The range is checked before locking, so a rejected volume leaves the stream untouched.
    if (volume < VolumeMin || volume > VolumeMax) return SoundInvalidParam;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->volume = volume;
    m_impl->ApplyVolume();
    return SoundOk;
}

int MusicStream::GetVolume(int& volume)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    volume = m_impl->volume;
    return SoundOk;
}

}  // namespace plat
