#pragma once
#include <memory>

#include "platform/sound/SoundTypes.h"

namespace plat {

class AudioOutput;

// The listener of the sound output; made by SoundDevice::GetListener.
class SoundListener {
public:
    explicit SoundListener(std::shared_ptr<AudioOutput> output);

    int GetAllParameters(ListenerParams& params);
    int SetAllParameters(const ListenerParams& params);

private:
    std::shared_ptr<AudioOutput> m_output;
    ListenerParams m_params;
};

}  // namespace plat
