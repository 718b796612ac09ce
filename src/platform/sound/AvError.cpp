/*
 * Fills a zeroed buffer of the library's maximum message size and returns its text.
 */
#include "platform/sound/AvError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace plat {

std::string AvErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof(text));
    return text;
}

}  // namespace plat
