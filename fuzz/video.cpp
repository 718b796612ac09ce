// Feeds arbitrary bytes to the video opener as a file, then plays what it
// accepts for a few seconds of stream time on a clock of its own, the way
// the player's updates read it. Each input runs in bounded time: the
// clock jumps, and the updates per input are capped. The sound track is
// the music stream's, fuzzed on its own terms: it is left out here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzScratch.h"
#include "platform/system/Clock.h"
#include "platform/video/VideoStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InScratchFolder scratch;
    fuzz::WriteInput("video.avi", data, size);
    static std::int64_t now = 0;
    now = 0;
    plat::SetTestClock(&now);
    std::string detail;
    std::unique_ptr<plat::VideoStream> stream = plat::VideoStream::Open("video.avi", plat::VideoPixels::X8R8G8B8, detail, false);
    if (stream) {
        stream->Run();
        for (int i = 0; i < 64; ++i) {
            now += 100000;  // a tenth of a second a step
            const plat::VideoStream::Frame frame = stream->Update();
            if (frame == plat::VideoStream::Frame::New) {
                // Touch the whole frame surface, as the copy into the texture does.
                const std::uint8_t* p = stream->GetPixels();
                volatile std::uint8_t sink = p[static_cast<std::size_t>(stream->GetPitch()) * stream->GetHeight() - 1];
                (void)sink;
            }
            if (frame == plat::VideoStream::Frame::End) break;
        }
        stream->Rewind();
        stream->Update();
    }
    plat::SetTestClock(nullptr);
    return 0;
}
