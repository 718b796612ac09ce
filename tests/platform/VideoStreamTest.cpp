/*
 * Writes small grey AVI files of many awkward sizes and plays each one back as 32-bit and 16-bit
 * pixels, checking the frame size, the pitch and the colour of every pixel. The fixture points the
 * test clock at m_now, so the test moves playback time by writing that field before each Update.
 * TearDown clears the clock again. WriteGreyVideo must produce the file before VideoStream::Open
 * reads it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/video/VideoStream.h"
#include "platform/video/VideoWriter.h"

namespace {

struct Size {
    int width, height;
};

// Every small size the scaler's vector blocks do not divide, and a few
// that played past the end of an exactly sized frame surface.
std::vector<Size> OddSizes()
{
    std::vector<Size> sizes;
    // This gives 68 sizes, widths 1 to 17 by heights 1 to 4; the two larger sizes follow.
    for (int height = 1; height <= 4; ++height)
        for (int width = 1; width <= 17; ++width) sizes.push_back({width, height});
    sizes.push_back({318, 240});
    sizes.push_back({161, 7});
    return sizes;
}

constexpr std::uint32_t kGrey = 0x00808080;
// What the encoder's rounding may change in a colour.
constexpr int kTolerance = 12;

std::string WriteGreyVideo(const Size& size)
{
    plat::VideoSource source;
    source.width = size.width;
    source.height = size.height;
    source.framesPerSecond = 10;
    source.frameCount = 2;
    // The lambda captures size by reference, which works only because WriteVideo calls it before
    // this function returns.
    source.drawFrame = [&](int, std::uint32_t* pixels) {
        std::fill(pixels, pixels + size.width * size.height, kGrey);
    };
    const std::string path =
        testing::TempDir() + "video_" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".avi";
    std::string detail;
    EXPECT_TRUE(plat::WriteVideo(path, source, detail)) << detail;
    return path;
}

class VideoStreamTest : public testing::Test {
protected:
    void SetUp() override { plat::SetTestClock(&m_now); }
    void TearDown() override { plat::SetTestClock(nullptr); }
    std::int64_t m_now = 0;
};

// The scaler is handed the whole frame surface; under the sanitizers any
// write past it stops the run. Every pixel of the frame comes out grey.
TEST_F(VideoStreamTest, FramesOfOddAndSmallSizesStayInsideTheirSurface)
{
    for (const Size& size : OddSizes()) {
        const std::string path = WriteGreyVideo(size);
        for (const plat::VideoPixels pixels : {plat::VideoPixels::X8R8G8B8, plat::VideoPixels::R5G6B5}) {
            const bool wide = pixels == plat::VideoPixels::X8R8G8B8;
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + (wide ? " 32-bit" : " 16-bit"));
            std::string detail;
            std::unique_ptr<plat::VideoStream> stream = plat::VideoStream::Open(path, pixels, detail, false);
            ASSERT_TRUE(stream) << detail;
            ASSERT_EQ(stream->GetWidth(), size.width);
            ASSERT_EQ(stream->GetHeight(), size.height);
            ASSERT_GE(stream->GetPitch(), size.width * (wide ? 4 : 2));
            // Resetting the clock before Run starts every playback at time 0.
            m_now = 0;
            stream->Run();
            int frames = 0;
            for (int step = 0; step < 10; ++step) {
                // Each step moves the test clock on by 100000; the loop stops at End or after ten
                // steps, whichever comes first.
                m_now += 100000;
                const plat::VideoStream::Frame frame = stream->Update();
                if (frame == plat::VideoStream::Frame::End) break;
                if (frame != plat::VideoStream::Frame::New) continue;
                ++frames;
                int off = 0;
                for (int y = 0; y < size.height; ++y) {
                    // The pitch may be wider than width times bytes per pixel, so each row is
                    // found by pitch, not by width.
                    const std::uint8_t* row = stream->GetPixels() + static_cast<std::ptrdiff_t>(y) * stream->GetPitch();
                    for (int x = 0; x < size.width; ++x) {
                        int r, g, b;
                        if (wide) {
                            // X8R8G8B8 is stored blue, green, red in memory.
                            r = row[4 * x + 2], g = row[4 * x + 1], b = row[4 * x];
                        } else {
                            const int p = row[2 * x] | (row[2 * x + 1] << 8);
                            // The 16-bit pixel is little-endian with 5 red, 6 green and 5 blue
                            // bits, each shifted back up to 8 bits; grey 0x80 becomes 16 in 5 bits
                            // and 32 in 6 bits, and both come back as 128.
                            r = (p >> 11) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
                        }
                        if (std::abs(r - 0x80) > kTolerance || std::abs(g - 0x80) > kTolerance ||
                            std::abs(b - 0x80) > kTolerance)
                            ++off;
                    }
                }
                EXPECT_EQ(off, 0) << "pixels far from the grey drawn";
            }
            // At least one new frame must arrive, otherwise the pixel checks never ran.
            EXPECT_GE(frames, 1);
        }
    }
}

}  // namespace
