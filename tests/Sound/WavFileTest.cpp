/*
 * Checks the WAV reader on files held in memory and on disk. A well-formed tone is parsed into its
 * format and read in pieces. A data chunk whose stated size disagrees with the bytes present is
 * trimmed to what the file holds. Extra format bytes are kept. Malformed input leaves the reader
 * closed, with every call refusing. The fixture-based case builds CNSound objects from files in
 * the test folder on a bare sound device, capturing stderr to check the words each cut-short or
 * unplayable file produces and the bytes its buffer ends up holding.
 */
#include "SoundFixture.h"

#include "Sound/CNWavFile.h"
#include "platform/sound/SoundDevice.h"

namespace {

// Copies the characters as raw bytes, embedded zeros included, so byte-literal WAV images can go
// to OpenMemory.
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
    // 0.1 s at 11025 Hz is 1102.5 frames, and 2204 is 1102 whole frames of two one-byte samples.
    EXPECT_EQ(file.GetDataSize(), 2204u);
    std::vector<std::uint8_t> data(3000);
    std::uint32_t read = 0;
    EXPECT_EQ(file.Read(data.data(), 1000, &read), S_OK);
    EXPECT_EQ(read, 1000u);
    // The second read asks for more than remains and gets the 1204 bytes left after the first
    // 1000, still with S_OK.
    EXPECT_EQ(file.Read(data.data(), 3000, &read), S_OK);
    EXPECT_EQ(read, 1204u);
    // Rewind returns the position to the start of the data, so a full read yields all 2204 again.
    EXPECT_EQ(file.Rewind(), S_OK);
    EXPECT_EQ(file.Read(data.data(), 3000, &read), S_OK);
    EXPECT_EQ(read, 2204u);
    // A null destination is refused as an invalid argument.
    EXPECT_EQ(file.Read(nullptr, 1, &read), E_INVALIDARG);
}

TEST(WavFileTest, TheDataSizeIsWhatTheFileHoldsOfWhatItsHeaderClaims)
{
    std::vector<std::uint8_t> wav = MakeToneWav(440, 0.1, 11025, 1, 8);
    // held counts the data bytes after the 44-byte header.
    const auto held = static_cast<std::uint32_t>(wav.size() - 44);
    // One short of, equal to and one past the held bytes, then two far larger claims, the last the
    // largest 32-bit value.
    for (const std::uint32_t claimed : {held - 1, held, held + 1, 60u << 20, 0xffffffffu}) {
        // Writes the claim little-endian into bytes 40 to 43, the data chunk's size field in a
        // 44-byte header.
        for (int i = 0; i < 4; ++i) wav[40 + i] = static_cast<std::uint8_t>(claimed >> (8 * i));
        CNWavFile file;
        ASSERT_EQ(file.OpenMemory(wav), S_OK) << claimed;
        EXPECT_EQ(file.GetStatedDataSize(), claimed);
        // The header's figure is still reported as stated, but the usable size is the smaller of
        // claim and holding: held-1 stays held-1, while held+1 becomes held.
        EXPECT_EQ(file.GetDataSize(), std::min(claimed, held)) << claimed;
        std::vector<std::uint8_t> data(held + 10);
        std::uint32_t read = 0;
        // Asking for ten bytes beyond the file returns exactly the usable size, never the claimed
        // one.
        EXPECT_EQ(file.Read(data.data(), held + 10, &read), S_OK);
        EXPECT_EQ(read, file.GetDataSize()) << claimed;
    }
}

TEST(WavFileTest, KeepsTheExtraBytesOfOtherFormats)
{
    // A hand-built image whose fmt chunk is longer than the basic one; the test expects format tag
    // 3, the two trailing bytes xy kept as extra, and four data bytes.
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
    // The 44-byte header and 440 data bytes of a tone, from which the malformed cases are cut or
    // patched.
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
    // Every case must fail with E_FAIL and leave no format and a zero size, with Read and Rewind
    // answering CO_E_NOTINITIALIZED.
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
    // Open refuses a null path as an invalid argument, and a path that does not exist fails like a
    // malformed file.
    EXPECT_EQ(file.Open(nullptr, nullptr, CNWavFile::kModeRead), E_INVALIDARG);
    EXPECT_EQ(file.Open("Data\\Sounds\\nowhere.wav", nullptr, CNWavFile::kModeRead), E_FAIL);
}

class ShortWavTest : public SoundFolderTest {};

// The data chunk's size in a header decides nothing by itself: a sound
// takes the memory of the bytes its file holds, and a file the game cannot
// play is named in words.
TEST_F(ShortWavTest, ASoundHoldsWhatItsFileHoldsWhateverTheHeaderClaims)
{
    // Returns a copy with only the data chunk's size field overwritten; the sample bytes are left
    // alone.
    const auto claiming = [](std::vector<std::uint8_t> wav, std::uint32_t claimed) {
        for (int i = 0; i < 4; ++i) wav[40 + i] = static_cast<std::uint8_t>(claimed >> (8 * i));
        return wav;
    };
    const std::vector<std::uint8_t> tone = MakeToneWav(440, 0.01, 22050, 1, 8);
    // 0.01 s of mono 8-bit at 22050 Hz holds 220 data bytes, so held+100 gives the 320 the log
    // quotes.
    const auto held = static_cast<std::uint32_t>(tone.size() - 44);
    const struct {
        const char* name;
        std::vector<std::uint8_t> wav;
        std::size_t sparseSize;  // the file made this long with a hole (0: as it is)
        bool is3D;
        std::uint32_t buffer;  // 0: none
        const char* said;      // after "Data\Sounds\<name>.wav "
    } cases[] = {
        {"whole", tone, 0, false, held, nullptr},
        {"claims 100 more", claiming(tone, held + 100), 0, false, held,
         "is cut short: it holds 220 of the 320 bytes of sound its header gives, and plays those"},
        {"claims 60 MiB", claiming(tone, 60u << 20), 0, false, held, "is cut short: it holds 220 of the 62914560"},
        {"claims 4 GiB", claiming(tone, 0xffffffffu), 0, true, held, "is cut short"},
        {"holds 2 bytes", claiming({tone.begin(), tone.begin() + 46}, held), 0, false, 0,
         "holds no sound (2 bytes); the sound plays nothing"},
        {"holds 65 MiB", claiming(tone, 65u << 20), 44 + (65u << 20), false, 0,
         "is too large: it holds 65.0 MiB of sound, more than the 64 MiB a sound may have; the sound plays nothing"},
        {"stereo in 3D", MakeToneWav(440, 0.01, 22050, 2, 8), 0, true, 0,
         "is in stereo, and a sound placed in 3D must be mono; the sound plays nothing"},
        {"a format the output lacks", MakeToneWav(440, 0.01, 22050, 3, 8), 0, false, 0,
         "is in a format the game cannot play"},
    };
    int result = 0;
    // The sounds are made straight on a platform device, without the audio manager.
    auto device = plat::SoundDevice::Create(result);
    ASSERT_TRUE(device);
    for (const auto& c : cases) {
        const std::string file = std::string(c.name) + ".wav";
        Sound(file, c.wav);
        // Resizing past the end leaves a hole, so the 65 MiB case really holds 44 + 65 MiB bytes
        // and is refused for its size.
        if (c.sparseSize) std::filesystem::resize_file("Data/Sounds/" + file, c.sparseSize);
        // Only what the constructor writes to stderr is captured, so each case's log is its own.
        testing::internal::CaptureStderr();
        CPPtr<CNSound> sound = new CNSound(device.get(), "Data\\Sounds\\" + file, c.is3D);
        const std::string log = testing::internal::GetCapturedStderr();
        plat::SoundBuffer* buffer = sound->GetBuffer();
        if (!c.said) {
            EXPECT_EQ(log, "") << c.name;
        } else {
            EXPECT_NE(log.find("Data\\Sounds\\" + file + " " + c.said), std::string::npos) << c.name << ": " << log;
            // The message must be the worded one; the raw SOUNDERR form must not appear.
            EXPECT_EQ(log.find("SOUNDERR"), std::string::npos) << c.name << ": " << log;
        }
        // A zero buffer entry means the sound is made but plays nothing and has no buffer.
        if (!c.buffer) {
            EXPECT_EQ(buffer, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(buffer, nullptr) << c.name;
        ASSERT_EQ(buffer->GetSize(), c.buffer) << c.name;
        void* data = nullptr;
        std::uint32_t bytes = 0;
        ASSERT_EQ(buffer->Lock(0, c.buffer, &data, &bytes), plat::SoundOk) << c.name;
        const auto* samples = static_cast<const std::uint8_t*>(data);
        // Every playable case, even one whose header claims more, must hold exactly the tone's 220
        // data bytes.
        EXPECT_EQ(std::vector<std::uint8_t>(samples, samples + c.buffer),
                  std::vector<std::uint8_t>(tone.begin() + 44, tone.end()))
            << c.name;
        buffer->Unlock();
        // Dropping the reference and collecting frees each sound before the next case writes its
        // file.
        sound = nullptr;
        CPManagedObject::CollectGarbage();
    }
}

}  // namespace
