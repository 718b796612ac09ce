#include "scene/CPPartAnimation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/CPGlobalTimer.h"
#include "files/CPFileReader.h"
#include "files/StringUtils.h"
#include "game/CPGameObject.h"

void CPPartAnimation::SetKeys(std::vector<plat::Matrix> keys, std::vector<float> durations)
{
    m_keys = std::move(keys);
    m_durations = std::move(durations);
    m_time = 0;
    m_keyIndex = 0;
}

void CPPartAnimation::CopyFrom(CPPtr<CPPartAnimation> source)
{
    if (!source || source.Get() == this) return;
    m_keys = source->m_keys;
    m_durations = source->m_durations;
    m_loop = source->m_loop;
}

void CPPartAnimation::Update()
{
    const std::size_t n = std::min(m_keys.size(), m_durations.size());
    if (n < kMinKeys) {
        Stop();
        return;
    }
    const auto last = static_cast<std::int32_t>(n) - 2;
    // The length of one pass: the segments before the second-to-last key.
    float passLength = 0;
    for (std::int32_t k = 0; k < last; ++k) passLength += m_durations[static_cast<std::size_t>(k)];

    m_time += g_frameTime;
    int passes = 0;
    while (m_time > m_durations[static_cast<std::size_t>(m_keyIndex)]) {
        m_time -= m_durations[static_cast<std::size_t>(m_keyIndex)];
        m_keyIndex += 1;
        if (m_keyIndex < last) continue;
        if (m_target) m_target->OnAnimationEnd();
        if (!m_loop) {
            Stop();
            return;
        }
        m_keyIndex = 0;
        // A pass without length would end again and again: one per update.
        if (!(passLength > 0) || ++passes >= kMaxPassesPerUpdate) {
            m_time = 0;
            break;
        }
        // Whole passes still ahead are told one by one, then their time
        // taken away at once. The walk ends a pass only while more than a
        // pass is left: of an exact multiple the last pass stays for the
        // segments below, which end at their keys' full durations.
        if (m_time > passLength) {
            const double t = m_time, length = passLength;
            double rest = std::fmod(t, length);
            if (rest <= 0) rest = length;
            const double whole = std::round((t - rest) / length);
            const int told = static_cast<int>(std::fmin(whole, static_cast<double>(kMaxPassesPerUpdate - passes)));
            for (int i = 0; i < told && m_target; ++i) m_target->OnAnimationEnd();
            passes += told;
            m_time = static_cast<float>(rest);
        }
    }
    if (!std::isfinite(m_time)) m_time = 0;

    const std::size_t k = static_cast<std::size_t>(m_keyIndex);
    const float d = m_durations[k];
    const float u = d > 0 ? m_time / d : 0;
    plat::Matrix pose;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            pose.m[r][c] = m_keys[k].m[r][c] + u * (m_keys[k + 1].m[r][c] - m_keys[k].m[r][c]);
    if (m_target) {
        m_target->SetLocalPose(pose);
        m_target->UpdateTransform();
    }
}

bool ReadPartAnimations(CPFileReader& reader, PartAnimationTable& table)
{
    // A key: its duration and three matrix columns.
    constexpr std::size_t kKeySize = 13 * 4;
    // A part: its name's length and its key count at the least.
    constexpr std::size_t kMinPartSize = 4 + 4;
    const std::int32_t parts = reader.ReadInt();
    if (reader.IsOverrun() || parts < 0 || static_cast<std::size_t>(parts) > reader.GetRemaining() / kMinPartSize)
        return false;
    for (std::int32_t p = 0; p < parts; ++p) {
        std::string name = ToLowerCopy(reader.ReadString());
        const std::int32_t count = reader.ReadInt();
        if (reader.IsOverrun() || count < 0 || static_cast<std::size_t>(count) > reader.GetRemaining() / kKeySize)
            return false;
        std::vector<plat::Matrix> keys(static_cast<std::size_t>(count));
        std::vector<float> durations(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            durations[static_cast<std::size_t>(i)] = reader.ReadFloat();
            plat::Matrix& key = keys[static_cast<std::size_t>(i)];
            // Stored column by column; the fourth column is (0, 0, 0, 1).
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 4; ++r) key.m[r][c] = reader.ReadFloat();
            key.m[0][3] = key.m[1][3] = key.m[2][3] = 0;
            key.m[3][3] = 1;
        }
        if (static_cast<std::size_t>(count) < CPPartAnimation::kMinKeys) continue;
        CPPtr<CPPartAnimation> animation = new CPPartAnimation();
        animation->SetKeys(std::move(keys), std::move(durations));
        table[name] = animation;
    }
    // Nothing follows the last part.
    return reader.GetRemaining() == 0;
}
