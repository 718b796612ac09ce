#include "SoundFixture.h"

#include "Sound/CNWavFile.h"
#include "platform/sound/SoundDevice.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST(WavFileTest, ReadsTheFormatAndTheData)
{
    CNWavFile file;
    ASSERT_EQ(file.OpenMemory(MakeToneWav(440, 0.1, 11025, 2, 8)), S_OK);
    const plat::WaveFormat* format = file.GetFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->channels, 2);
    EXPECT_EQ(format->bitsPerSample, 8);
    EXPECT_EQ(format->samplesPerSec, 11025u);
    EXPECT_EQ(file.GetDataSize(), 2204u);
    std::vector<std::uint8_t> data(3000);
    std::uint32_t read = 0;
    EXPECT_EQ(file.Read(data.data(), 1000, &read), S_OK);
    EXPECT_EQ(read, 1000u);
    EXPECT_EQ(file.Read(data.data(), 3000, &read), S_OK);
    EXPECT_EQ(read, 1204u);
    EXPECT_EQ(file.Rewind(), S_OK);
    EXPECT_EQ(file.Read(data.data(), 3000, &read), S_OK);
    EXPECT_EQ(read, 2204u);
    EXPECT_EQ(file.Read(nullptr, 1, &read), E_INVALIDARG);
}

TEST(WavFileTest, KeepsTheExtraBytesOfOtherFormats)
{
    const std::string wav = std::string("RIFF\x2e\0\0\0WAVE", 12) +
                            std::string("fmt \x14\0\0\0\x03\0\x01\0\x22\x56\0\0\x88\x58\x01\0\x04\0\x20\0\x02\0xy", 28) +
                            std::string("data\x04\0\0\0abcd", 12);
    CNWavFile file;
    ASSERT_EQ(file.OpenMemory(Bytes(wav)), S_OK);
    EXPECT_EQ(file.GetFormat()->formatTag, 3);
    EXPECT_EQ(file.GetFormat()->extra, Bytes("xy"));
    EXPECT_EQ(file.GetDataSize(), 4u);
}

TEST(WavFileTest, MalformedFilesStayClosedWithoutAFormat)
{
    const std::string good(reinterpret_cast<const char*>(MakeToneWav(440, 0.01).data()), 44 + 440);
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 12)},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
        {"short fmt chunk", good.substr(0, 16) + std::string("\x0e\0\0\0", 4) + good.substr(20)},
        {"fmt cut off", good.substr(0, 30)},
        {"no data chunk", good.substr(0, 36)},
        {"extra size past the end", std::string("RIFF\x20\0\0\0WAVEfmt \x12\0\0\0\x02\0\x01\0", 24) +
                                        std::string("\x22\x56\0\0\x88\x58\x01\0\x04\0\x10\0\xff\xff", 14)},
    };
    for (const auto& [what, bytes] : cases) {
        CNWavFile file;
        EXPECT_EQ(file.OpenMemory(Bytes(bytes)), E_FAIL) << what;
        EXPECT_EQ(file.GetFormat(), nullptr) << what;
        EXPECT_EQ(file.GetDataSize(), 0u) << what;
        std::uint8_t b;
        std::uint32_t read = 0;
        EXPECT_EQ(file.Read(&b, 1, &read), CO_E_NOTINITIALIZED) << what;
        EXPECT_EQ(file.Rewind(), CO_E_NOTINITIALIZED) << what;
    }
    CNWavFile file;
    EXPECT_EQ(file.Open(nullptr, nullptr, CNWavFile::kModeRead), E_INVALIDARG);
    EXPECT_EQ(file.Open("Data\\Sounds\\nowhere.wav", nullptr, CNWavFile::kModeRead), E_FAIL);
}

class ShortWavTest : public SoundFolderTest {};

TEST_F(ShortWavTest, AShortDataChunkPlaysItsMissingTailAsSilence)
{
    // An 8-bit file whose data chunk claims 100 bytes more than it holds.
    std::vector<std::uint8_t> wav = MakeToneWav(440, 0.01, 22050, 1, 8);
    const std::uint32_t claimed = static_cast<std::uint32_t>(wav.size() - 44 + 100);
    for (int i = 0; i < 4; ++i) wav[40 + i] = static_cast<std::uint8_t>(claimed >> (8 * i));
    Sound("short.wav", wav);
    int result = 0;
    auto device = plat::SoundDevice::Create(result);
    ASSERT_TRUE(device);
    CPPtr<CNSound> sound = new CNSound(device.get(), "Data\\Sounds\\short.wav", false);
    plat::SoundBuffer* buffer = sound->GetBuffer();
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->GetSize(), claimed);
    void* data = nullptr;
    std::uint32_t bytes = 0;
    ASSERT_EQ(buffer->Lock(0, claimed, &data, &bytes), plat::SoundOk);
    const auto* samples = static_cast<const std::uint8_t*>(data);
    EXPECT_EQ(std::vector<std::uint8_t>(samples, samples + claimed - 100),
              std::vector<std::uint8_t>(wav.begin() + 44, wav.end()));
    EXPECT_EQ(std::vector<std::uint8_t>(samples + claimed - 100, samples + claimed),
              std::vector<std::uint8_t>(100, 0x80));
    buffer->Unlock();
}

}  // namespace
