/*
 * Synthesises the sound effects and two stereo music loops as buffers of doubles at 22050 Hz and
 * writes each as a 16-bit PCM WAV file. Make, Sweep and Noisy produce raw signals, and LowPass,
 * Times and Mix shape and combine them by value into the voices. One SoundNoise is shared by
 * reference through every noisy voice, so the order in which effects and tracks are built decides
 * each file's bytes. WriteWav scales each file to its own peak before quantising.
 */
#include "SoundAssets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <vector>

#include "platform/system/FileSystem.h"
#include "platform/codec/RiffFile.h"

namespace {

constexpr int kRate = 22050;

// Every run makes the same bytes: noise comes from a fixed-seed generator.
class SoundNoise {
public:
    double Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        // The top 24 bits of the state, divided by 2^23, give 0 to just under 2, so the result
        // lies in [-1, 1).
        return static_cast<double>(m_state >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t m_state = 12345;
};

using Samples = std::vector<double>;

Samples Make(double seconds, const std::function<double(double t, double u)>& f)
{
    // The sample count truncates: 0.15 s gives 3307.5, so 3307 samples; u then runs from 0 to just
    // under 1.
    Samples s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        s[i] = f(t, t / seconds);
    }
    return s;
}

// One-pole low-pass, coefficient a from 0 (frozen) to 1 (open).
Samples LowPass(Samples s, double a)
{
    double y = 0.0;
    // y starts at 0, so the output eases in; a = 1 copies the input, and smaller values smooth
    // harder.
    for (double& v : s) v = y += a * (v - y);
    return s;
}

Samples Noisy(double seconds, SoundNoise& noise)
{
    return Make(seconds, [&](double, double) { return noise.Next(); });
}

Samples Times(Samples s, const std::function<double(double t, double u)>& envelope)
{
    // u is measured against this buffer's own length, so an envelope spans whatever length it is
    // given.
    const double seconds = static_cast<double>(s.size()) / kRate;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        s[i] *= envelope(t, t / seconds);
    }
    return s;
}

Samples Mix(Samples a, const Samples& b)
{
    // The result takes the longer length, zero-padding a if needed; b is added from the first
    // sample.
    a.resize(std::max(a.size(), b.size()));
    for (std::size_t i = 0; i < b.size(); ++i) a[i] += b[i];
    return a;
}

// A sweep from f0 to f1 Hz, phase kept continuous.
Samples Sweep(double seconds, double f0, double f1, double vibrato = 0.0)
{
    double phase = 0.0;
    return Make(seconds, [=](double t, double u) mutable {
        // Frequency moves linearly from f0 to f1 plus a 30 Hz wobble of up to vibrato Hz;
        // accumulating phase per sample avoids jumps as it changes.
        const double f = f0 + (f1 - f0) * u + vibrato * std::sin(2 * std::numbers::pi * 30 * t);
        phase += 2 * std::numbers::pi * f / kRate;
        return std::sin(phase);
    });
}

// 16-bit PCM; channels interleaved from the given tracks; peaks scaled to
// the level.
bool WriteWav(const std::filesystem::path& path, const std::vector<Samples>& tracks, double level)
{
    // Starting above zero keeps an all-silent input from dividing by zero.
    double peak = 1e-9;
    for (const Samples& t : tracks)
        for (double v : t) peak = std::max(peak, std::fabs(v));
    // Needs at least one track, and every track at least as long as the first, whose length sets
    // the frame count.
    const std::size_t frames = tracks.front().size();
    const auto channels = static_cast<std::uint16_t>(tracks.size());
    std::vector<std::uint8_t> data;
    data.reserve(frames * channels * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        for (const Samples& t : tracks) {
            // At level 0.7 the loudest sample becomes 22937; the signed value is stored low byte
            // first.
            const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(32767.0 * level * t[i] / peak)));
            data.push_back(static_cast<std::uint8_t>(v));
            data.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    const std::vector<std::uint8_t> out = plat::MakeWaveFile(plat::MakePcmFormat(channels, kRate, 16), data);
    return plat::WriteFileReplacing(path.string(), out.data(), out.size());
}

Samples Explosion(double seconds, double darkness, SoundNoise& noise)
{
    Samples body = LowPass(Noisy(seconds, noise), darkness);
    // A rumble falling from 70 to 35 Hz, mixed under the filtered noise at half strength.
    Samples rumble = Sweep(seconds, 70, 35);
    body = Mix(body, Times(rumble, [](double, double) { return 0.5; }));
    // Full volume after 5 ms, when t * 200 reaches 1, then an e^(-4t) decay.
    return Times(body, [](double t, double) { return std::min(1.0, t * 200) * std::exp(-4.0 * t); });
}

Samples Shot(double seconds, double thump, SoundNoise& noise)
{
    // A noise crack that dies within tens of milliseconds, over a tone falling from thump to half
    // of it that fades more slowly.
    Samples crack = Times(LowPass(Noisy(seconds, noise), 0.6), [](double t, double) { return std::exp(-60 * t); });
    Samples body = Times(Sweep(seconds, thump, thump * 0.5), [](double t, double) { return std::exp(-25 * t); });
    return Mix(crack, body);
}

Samples Zap(double seconds, double f0, double f1)
{
    // About a 3.3 ms attack, then a linear fade to silence at the end.
    return Times(Sweep(seconds, f0, f1, 40.0), [](double t, double u) { return std::min(1.0, t * 300) * (1 - u); });
}

Samples Whoosh(double seconds, double brightness, SoundNoise& noise)
{
    Samples s = LowPass(Noisy(seconds, noise), brightness);
    // A half-sine swell that reaches zero at u ≈ 0.77 (1 / 1.3) and stays there for the rest.
    return Times(s, [](double, double u) { return std::sin(std::numbers::pi * std::min(1.0, u * 1.3)); });
}

Samples Blip(double seconds, const std::vector<double>& notes)
{
    Samples out;
    // Each note gets an equal share, truncated on its own: 0.16 s over two notes gives 1764
    // samples each.
    const double each = seconds / static_cast<double>(notes.size());
    for (double f : notes) {
        Samples n = Times(Sweep(each, f, f), [](double t, double u) { return std::min(1.0, t * 500) * (1 - u); });
        out.insert(out.end(), n.begin(), n.end());
    }
    return out;
}

// A whole number of the hum's cycles, so that it loops without a click.
Samples Engine()
{
    // Over one second the 110 Hz harmonics and the 10 Hz tremolo all finish whole cycles; harmonic
    // amplitudes fall as 1/h.
    return Make(1.0, [](double t, double) {
        double v = 0;
        for (int h = 1; h <= 6; ++h) v += std::sin(2 * std::numbers::pi * 110 * h * t) / h;
        return v * (0.8 + 0.2 * std::sin(2 * std::numbers::pi * 10 * t));
    });
}

// A growl or hum of whole cycles (base and modulation both whole numbers of
// Hz over one second), so that it loops without a click.
Samples Hum(double base, int harmonics, double modulation, double depth)
{
    return Make(1.0, [=](double t, double) {
        double v = 0;
        for (int h = 1; h <= harmonics; ++h) v += std::sin(2 * std::numbers::pi * base * h * t) / h;
        // depth sets the tremolo: at 0.5 the amplitude swings between 0 and 1.
        return v * (1 - depth + depth * std::sin(2 * std::numbers::pi * modulation * t));
    });
}

// Footfalls (or a track's clatter): a falling thump every period, the loop
// exactly `steps` periods long.
Samples Steps(int steps, double period, double thump, double decay)
{
    return Make(steps * period, [=](double t, double) {
        // Time since the last footfall; the chirp's frequency falls as it grows. Two steps of 0.32
        // s make a 0.64 s loop.
        const double since = std::fmod(t, period);
        return std::sin(2 * std::numbers::pi * thump * since * (1 - since * 2)) * std::exp(-decay * since);
    });
}

// A loop of chords over a bass line with a soft hi-hat, one track a side.
std::vector<Samples> Track(const std::vector<std::vector<double>>& chords, double beat, SoundNoise& noise)
{
    // A bar is four beats, and the loop is one bar per chord.
    const double bar = beat * 4;
    const double seconds = bar * static_cast<double>(chords.size());
    Samples left = Make(seconds, [&](double t, double) {
        const auto& chord = chords[std::min(chords.size() - 1, static_cast<std::size_t>(t / bar))];
        double v = 0.0;
        for (std::size_t i = 0; i < chord.size(); ++i) v += std::sin(2 * std::numbers::pi * chord[i] * t + i) * 0.25;
        const double inBeat = std::fmod(t, beat);
        // The bass sits an octave below the chord's first note and is re-struck each beat by the
        // e^(-3·inBeat) decay.
        v += std::sin(2 * std::numbers::pi * chord[0] / 2 * t) * std::exp(-3 * inBeat) * 0.6;
        return v;
    });
    Samples hats = Times(LowPass(Noisy(seconds, noise), 0.9), [&](double t, double) {
        // Shifted by half a beat, the hi-hat ticks on the off-beats.
        return std::exp(-40 * std::fmod(t + beat / 2, beat)) * 0.15;
    });
    // Copied before the hats are added, so the right side gets them at half strength.
    Samples right = left;
    for (std::size_t i = 0; i < hats.size(); ++i) {
        left[i] += hats[i];
        right[i] += 0.5 * hats[i];
    }
    return {left, right};
}

}  // namespace

bool WriteSoundAssets(const std::string& dataDir)
{
    const std::filesystem::path sounds = std::filesystem::path(dataDir) / "Sounds";
    const std::filesystem::path music = std::filesystem::path(dataDir) / "Music";
    std::error_code error;
    std::filesystem::create_directories(sounds, error);
    std::filesystem::create_directories(music, error);
    // Noise is drawn in table order, then by the two tracks; inserting or reordering an entry
    // changes every later noisy file.
    SoundNoise noise;
    const struct {
        const char* name;
        Samples samples;
    } effects[] = {
        {"big_exp.wav", Explosion(1.5, 0.05, noise)},
        {"exp_small.wav", Explosion(0.6, 0.15, noise)},
        {"hit.wav", Shot(0.15, 220, noise)},
        {"motor_high.wav", Engine()},
        {"change_weapon.wav", Blip(0.16, {523.25, 783.99})},
        {"undo_weapon.wav", Blip(0.16, {783.99, 523.25})},
        {"pickup.wav", Blip(0.3, {523.25, 659.25, 783.99, 1046.5})},
        {"checkpoint.wav", Blip(0.5, {392.0, 523.25, 659.25, 783.99, 1046.5})},
        {"click.wav", Blip(0.04, {1500})},
        {"fire_gun_flame.wav", Whoosh(0.8, 0.3, noise)},
        {"rocket2.wav", Whoosh(0.7, 0.12, noise)},
        {"rocket3.wav", Whoosh(0.9, 0.08, noise)},
        {"hmgun1.wav", Shot(0.12, 160, noise)},
        {"hmgun2.wav", Shot(0.12, 130, noise)},
        {"hmgun3.wav", Shot(0.14, 100, noise)},
        {"plazma1.wav", Zap(0.35, 1500, 300)},
        {"plazma2.wav", Zap(0.35, 1800, 250)},
        {"plazma3.wav", Zap(0.4, 2200, 200)},
        // The enemies: each kind's loop, then their steps (looped while
        // they run), attacks and deaths.
        {"walker_loop.wav", Hum(55, 5, 3, 0.5)},
        {"scav_loop.wav", Hum(90, 3, 2, 0.3)},
        {"tank_loop.wav", Hum(70, 6, 12, 0.25)},
        {"walker_step.wav", Steps(2, 0.32, 70, 14)},
        {"scav_step.wav", Steps(2, 0.36, 110, 22)},
        {"tank_tracks.wav", Mix(Steps(40, 0.025, 300, 120), Times(Hum(70, 4, 10, 0.2), [](double, double) { return 0.3; }))},
        {"walker_swing.wav", Whoosh(0.4, 0.2, noise)},
        {"walker_bite.wav", Shot(0.2, 300, noise)},
        {"walker_death.wav", Times(Sweep(0.9, 200, 60, 15), [](double, double u) { return 1 - u; })},
        {"scav_gun.wav", Shot(0.12, 180, noise)},
        {"scav_death.wav", Times(Sweep(0.6, 400, 120, 25), [](double, double u) { return 1 - u; })},
        {"tank_cannon.wav", Explosion(0.5, 0.2, noise)},
    };
    bool ok = true;
    // ok comes last so each file is still written after an earlier failure.
    for (const auto& effect : effects) ok = WriteWav(sounds / effect.name, {effect.samples}, 0.7) && ok;

    const std::vector<std::vector<double>> minor = {
        {220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}, {196.0, 246.94, 293.66}, {164.81, 207.65, 246.94}};
    const std::vector<std::vector<double>> major = {
        {261.63, 329.63, 392.0}, {196.0, 246.94, 293.66}, {220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}};
    // The menu loop is four 2.4 s bars, 9.6 s; the level loop, with 0.4 s beats, is 6.4 s.
    ok = WriteWav(music / "menu.wav", Track(minor, 0.6, noise), 0.6) && ok;
    ok = WriteWav(music / "level.wav", Track(major, 0.4, noise), 0.6) && ok;
    if (!ok) std::fprintf(stderr, "vexgen: the sounds could not all be written\n");
    return ok;
}
