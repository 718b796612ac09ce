#pragma once
#include "support/SoundCapture.h"

// The sound library's wave output, set up by a static initialiser before the
// first sound call of the test program: for the files whose tests record
// the mix. (SoundCapture.h leaves it out, so that the programs that only
// read recordings back keep their own output.)
inline const bool kWave = UseWaveOutput();
