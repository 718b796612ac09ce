#pragma once
#include <string>

// The intro video of <Data>/Video: frames drawn here and a synthesised
// sound track, encoded into intro.avi. False when it cannot be written.
bool WriteIntroVideo(const std::string& dataFolder);

// What every frame of the intro shows in its top band, for the tests that
// find the intro on screen.
constexpr unsigned kIntroBandColour = 0xff2040a0;
constexpr int kIntroWidth = 320;
constexpr int kIntroHeight = 240;
constexpr int kIntroBandHeight = 40;
