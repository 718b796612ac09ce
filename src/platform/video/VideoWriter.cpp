/*
 * Encodes a VideoSource into an AVI file through the media library. WriteVideo sets up an MPEG-4
 * video encoder and, when the source has sound, an MP2 encoder, then writes the header. It then
 * draws, colour-converts and encodes every frame, encodes the whole sound track after them and
 * writes the trailer. All library objects and the temporary output file live in one Encoding,
 * whose destructor frees them on every early return, so each failure is a single call to Fail. The
 * file is written under a ".part" name and renamed onto the target only after it closed without
 * error.
 */
#include "platform/video/VideoWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/sound/AvError.h"
#include "platform/system/FileSystem.h"

namespace plat {

namespace {

// Everything one encoding holds, freed in any case.
struct Encoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Set only while the format's I/O context is open, so the destructor closes it exactly when
    // WriteVideo has not already done so.
    bool fileOpen = false;
    std::string temporary;  // removed unless it became the file

    // The I/O context is closed before the format context that points to it is freed; the
    // library's free functions accept the null pointers an early failure leaves behind.
    ~Encoding()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scaler);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format && fileOpen) avio_closep(&format->pb);
        avformat_free_context(format);
        // Set only between opening the output and the final rename, so a failure anywhere in
        // between deletes the half-written file.
        if (!temporary.empty()) std::remove(temporary.c_str());
    }

    // Sends the frame (null: the end) and writes what comes out.
    int Encode(AVCodecContext* codec, AVStream* stream, AVFrame* input)
    {
        int rc = avcodec_send_frame(codec, input);
        if (rc < 0) return rc;
        // A null input puts the encoder into draining, and the loop then takes every packet it
        // still holds.
        for (;;) {
            rc = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input and EOF that draining is done; both end
            // the call as success.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
            if (rc < 0) return rc;
            // Packet times come out in the encoder's time base (1/fps or 1/sampleRate) and are
            // rescaled to the stream's, which the muxer may have changed while writing the header.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0) return rc;
        }
    }
};

// Builds detail as "path: what" and adds the library's error text only for a negative rc;
// returning false lets every caller return it directly.
bool Fail(std::string& detail, const std::string& path, const char* what, int rc = 0)
{
    detail = path + ": " + what + (rc < 0 ? ": " + AvErrorText(rc) : std::string());
    return false;
}

}  // namespace

bool WriteVideo(const std::string& path, const VideoSource& source, std::string& detail)
{
    // Empty or sizeless sources are refused before anything is allocated or written; the sample
    // rate is left for the sound encoder to accept or refuse when it opens.
    if (source.width < 1 || source.height < 1 || source.framesPerSecond < 1 || source.frameCount < 1 ||
        !source.drawFrame)
        return Fail(detail, path, "no frames to encode");

    const std::string target = ResolvePath(path);
    // The encoding goes to a file beside the target, so whatever is at the target stays untouched
    // by any failure.
    const std::string temporary = target + ".part";
    Encoding e;
    // The muxer is chosen by name, so the ".part" ending does not affect the format.
    int rc = avformat_alloc_output_context2(&e.format, nullptr, "avi", temporary.c_str());
    if (rc < 0 || !e.format) return Fail(detail, path, "the AVI writer cannot be set up", rc);

    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!videoCodec) return Fail(detail, path, "no MPEG-4 video encoder");
    e.videoStream = avformat_new_stream(e.format, nullptr);
    e.video = avcodec_alloc_context3(videoCodec);
    if (!e.videoStream || !e.video) return Fail(detail, path, "out of memory");
    e.video->width = source.width;
    e.video->height = source.height;
    e.video->pix_fmt = AV_PIX_FMT_YUV420P;
    e.video->time_base = AVRational{1, source.framesPerSecond};
    e.video->framerate = AVRational{source.framesPerSecond, 1};
    // One key frame per second of video; with no B-frames, packets leave the encoder in display
    // order.
    e.video->gop_size = source.framesPerSecond;
    e.video->max_b_frames = 0;
    // A fixed fine quantiser: flat colours stay close to what was drawn.
    e.video->flags |= AV_CODEC_FLAG_QSCALE;
    // With QSCALE set, global_quality is the fixed quantiser in lambda units: FF_QP2LAMBDA times 2
    // is quantiser 2.
    e.video->global_quality = FF_QP2LAMBDA * 2;
    // Containers that want codec headers once, in the stream parameters, get them there instead of
    // in the bitstream.
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(e.video, videoCodec, nullptr)) < 0)
        return Fail(detail, path, "the video encoder cannot be opened", rc);
    // Copied after the encoder is opened, so the parameters include what opening set up, such as
    // its header data.
    avcodec_parameters_from_context(e.videoStream->codecpar, e.video);
    e.videoStream->time_base = e.video->time_base;

    if (!source.sound.empty()) {
        const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        if (!audioCodec) return Fail(detail, path, "no MPEG audio encoder");
        e.audioStream = avformat_new_stream(e.format, nullptr);
        e.audio = avcodec_alloc_context3(audioCodec);
        if (!e.audioStream || !e.audio) return Fail(detail, path, "out of memory");
        e.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        e.audio->sample_rate = source.sampleRate;
        e.audio->bit_rate = 64000;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_channel_layout_copy(&e.audio->ch_layout, &mono);
        e.audio->time_base = AVRational{1, source.sampleRate};
        if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((rc = avcodec_open2(e.audio, audioCodec, nullptr)) < 0)
            return Fail(detail, path, "the sound encoder cannot be opened", rc);
        avcodec_parameters_from_context(e.audioStream->codecpar, e.audio);
        e.audioStream->time_base = e.audio->time_base;
    }

    // Only now is the temporary file created; from here on the destructor removes it on failure.
    if ((rc = avio_open(&e.format->pb, temporary.c_str(), AVIO_FLAG_WRITE)) < 0)
        return Fail(detail, path, "cannot be written", rc);
    e.fileOpen = true;
    e.temporary = temporary;
    if ((rc = avformat_write_header(e.format, nullptr)) < 0) return Fail(detail, path, "the header cannot be written", rc);

    e.packet = av_packet_alloc();
    e.frame = av_frame_alloc();
    if (!e.packet || !e.frame) return Fail(detail, path, "out of memory");

    // The picture: each drawn frame converted to the encoder's layout. The
    // conversion runs at the even size around the frame, its last column
    // and row repeated, so that the colour of an odd edge is the edge's own.
    const int evenWidth = source.width + (source.width & 1), evenHeight = source.height + (source.height & 1);
    // Words 0xXXRRGGBB stored little-endian lie in memory as B, G, R, unused, which is BGR0; input
    // and output share one size, so this converts colour only.
    e.scaler = sws_getContext(evenWidth, evenHeight, AV_PIX_FMT_BGR0, evenWidth, evenHeight, AV_PIX_FMT_YUV420P,
                              SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!e.scaler) return Fail(detail, path, "the picture converter cannot be set up");
    std::vector<std::uint32_t> drawn(static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(evenWidth) * static_cast<std::size_t>(evenHeight));
    for (int n = 0; n < source.frameCount; ++n) {
        source.drawFrame(n, drawn.data());
        for (int y = 0; y < evenHeight; ++y) {
            // Rows past the drawn height repeat the last drawn row: for height 3, evenHeight is 4
            // and row 3 copies row 2.
            const std::uint32_t* from = drawn.data() + static_cast<std::size_t>(std::min(y, source.height - 1)) * source.width;
            std::uint32_t* to = pixels.data() + static_cast<std::size_t>(y) * evenWidth;
            std::copy(from, from + source.width, to);
            // For an odd width, the extra column takes the row's last pixel.
            if (evenWidth > source.width) to[source.width] = from[source.width - 1];
        }
        // Each frame gets fresh buffers: av_frame_get_buffer needs a frame without any, and
        // unreferencing leaves the previous frame's data to the encoder if it still holds it.
        av_frame_unref(e.frame);
        e.frame->format = AV_PIX_FMT_YUV420P;
        e.frame->width = evenWidth;
        e.frame->height = evenHeight;
        if ((rc = av_frame_get_buffer(e.frame, 0)) < 0) return Fail(detail, path, "out of memory", rc);
        const std::uint8_t* planes[1] = {reinterpret_cast<const std::uint8_t*>(pixels.data())};
        const int pitches[1] = {evenWidth * 4};
        sws_scale(e.scaler, planes, pitches, 0, evenHeight, e.frame->data, e.frame->linesize);
        // The buffers keep their even size, but the frame reports the encoder's own size, so the
        // odd edge's chroma comes from the repeated pixels.
        e.frame->width = source.width;
        e.frame->height = source.height;
        // The frame number is its time in the 1/fps base.
        e.frame->pts = n;
        if ((rc = e.Encode(e.video, e.videoStream, e.frame)) < 0) return Fail(detail, path, "a frame cannot be encoded", rc);
    }
    // Draining flushes every frame the encoder still holds before any sound is written.
    if ((rc = e.Encode(e.video, e.videoStream, nullptr)) < 0) return Fail(detail, path, "the video cannot be finished", rc);

    if (e.audio) {
        // Samples go in chunks of the encoder's frame size, 1152 as the fallback: 3000 samples
        // make chunks at 0, 1152 and 2304, the last holding 696 samples and 456 zeros.
        const int chunk = e.audio->frame_size > 0 ? e.audio->frame_size : 1152;
        for (std::size_t at = 0; at < source.sound.size(); at += static_cast<std::size_t>(chunk)) {
            av_frame_unref(e.frame);
            e.frame->format = AV_SAMPLE_FMT_S16;
            e.frame->nb_samples = chunk;
            e.frame->sample_rate = source.sampleRate;
            av_channel_layout_copy(&e.frame->ch_layout, &e.audio->ch_layout);
            if ((rc = av_frame_get_buffer(e.frame, 0)) < 0) return Fail(detail, path, "out of memory", rc);
            auto* out = reinterpret_cast<std::int16_t*>(e.frame->data[0]);
            for (int i = 0; i < chunk; ++i) {
                const std::size_t s = at + static_cast<std::size_t>(i);
                out[i] = s < source.sound.size() ? source.sound[s] : 0;  // the last chunk padded with silence
            }
            // The chunk's first sample index is its time in the 1/sampleRate base.
            e.frame->pts = static_cast<std::int64_t>(at);
            if ((rc = e.Encode(e.audio, e.audioStream, e.frame)) < 0) return Fail(detail, path, "sound cannot be encoded", rc);
        }
        if ((rc = e.Encode(e.audio, e.audioStream, nullptr)) < 0) return Fail(detail, path, "the sound cannot be finished", rc);
    }

    // The trailer, which completes the AVI index, has to be written while the I/O context is still
    // open.
    if ((rc = av_write_trailer(e.format)) < 0) return Fail(detail, path, "the index cannot be written", rc);
    // Closed here rather than in the destructor so that a failed flush is reported; fileOpen is
    // cleared either way because avio_closep has released the context.
    rc = avio_closep(&e.format->pb);
    e.fileOpen = false;
    if (rc < 0) return Fail(detail, path, "cannot be written", rc);
    // Only a closed, complete file is renamed onto the target.
    if (std::rename(temporary.c_str(), target.c_str()) != 0) return Fail(detail, path, "cannot be put in place");
    // Cleared so the destructor does not delete the finished file.
    e.temporary.clear();
    return true;
}

}  // namespace plat
