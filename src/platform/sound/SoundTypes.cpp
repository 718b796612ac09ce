/*
 * Maps result codes to a name and to one sentence for the log. Any value outside SoundResult,
 * positive ones included, gets the unknown entry. Both functions return string literals, so the
 * pointers stay valid for the program's whole life.
 */
#include "platform/sound/SoundTypes.h"

namespace plat {

const char* SoundResultName(int result)
{
    switch (result) {
    case SoundOk: return "SOUND_OK";
    case SoundFailed: return "SOUNDERR_GENERIC";
    case SoundInvalidParam: return "SOUNDERR_INVALIDPARAM";
    case SoundNoDriver: return "SOUNDERR_NODRIVER";
    case SoundOutOfMemory: return "SOUNDERR_OUTOFMEMORY";
    case SoundBadFormat: return "SOUNDERR_BADFORMAT";
    case SoundControlUnavailable: return "SOUNDERR_CONTROLUNAVAIL";
    case SoundNotInitialized: return "SOUNDERR_UNINITIALIZED";
    // The fallback for every code not listed above.
    default: return "SOUNDERR_UNKNOWN";
    }
}

const char* SoundResultDescription(int result)
{
    switch (result) {
    case SoundOk: return "The call succeeded.";
    case SoundFailed: return "The sound output reported an error.";
    case SoundInvalidParam: return "An invalid parameter was passed to the returning function.";
    case SoundNoDriver: return "No sound driver is available for use.";
    case SoundOutOfMemory: return "Not enough sound resources were available to complete the operation.";
    case SoundBadFormat: return "The specified wave format is not supported.";
    case SoundControlUnavailable: return "The buffer control requested by the caller is not available.";
    case SoundNotInitialized: return "The object has not been initialized.";
    default: return "Unknown error.";
    }
}

}  // namespace plat
