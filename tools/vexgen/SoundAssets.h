#pragma once
#include <string>

// Synthesises the demo sound effects into <Data>/Sounds and the music
// tracks into <Data>/Music, as PCM WAV files. False when one cannot be
// written.
bool WriteSoundAssets(const std::string& dataDir);
