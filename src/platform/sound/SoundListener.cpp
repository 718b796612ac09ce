/*
 * Keeps the listener's parameters and writes them to OpenAL's global listener state on each set.
 * The constructor pushes the defaults, so the output starts in a known state. The roll-off factor
 * goes to the shared output instead, where the 3D buffers read it.
 */
#include "platform/sound/SoundListener.h"

#include <AL/al.h>

#include "platform/sound/AudioOutput.h"

namespace plat {

namespace {
constexpr float kSpeedOfSound = 343.3f;  // metres per second
}

SoundListener::SoundListener(std::shared_ptr<AudioOutput> output) : m_output(std::move(output))
{
    SetAllParameters(m_params);
}

int SoundListener::GetAllParameters(ListenerParams& params)
{
    params = m_params;
    return SoundOk;
}

int SoundListener::SetAllParameters(const ListenerParams& params)
{
    // distanceFactor must be positive because it divides the speed of sound; the negated
    // comparison also rejects NaN.
    if (!(params.distanceFactor > 0.0f) || params.rolloffFactor < 0.0f || params.dopplerFactor < 0.0f)
        return SoundInvalidParam;
    m_params = params;
    // Position, velocity and orientation are mirrored into the library's right-handed space, as
    // the buffers' vectors are.
    const Vec3 position = ToOutputSpace(params.position);
    const Vec3 velocity = ToOutputSpace(params.velocity);
    const Vec3 front = ToOutputSpace(params.front);
    const Vec3 top = ToOutputSpace(params.top);
    const float orientation[] = {front.x, front.y, front.z, top.x, top.y, top.z};
    alListener3f(AL_POSITION, position.x, position.y, position.z);
    alListener3f(AL_VELOCITY, velocity.x, velocity.y, velocity.z);
    alListenerfv(AL_ORIENTATION, orientation);
    // Units are distanceFactor metres long; only the Doppler shift sees it.
    alSpeedOfSound(kSpeedOfSound / params.distanceFactor);
    alDopplerFactor(params.dopplerFactor);
    m_output->SetRolloff(params.rolloffFactor);
    return SoundOk;
}

}  // namespace plat
