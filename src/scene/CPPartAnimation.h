#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/CPPtr.h"
#include "core/CPStringMap.h"
#include "core/CPTask.h"
#include "platform/math/MathTypes.h"

class CPFileReader;
class CPGameObject;

// Moves one part of a model (a door, a turret, a lift) as a whole along a
// list of key matrices: a task that advances through the keys with the
// frame time, gives its target the interpolated pose as its placement
// relative to its parent, and tells it when a pass ends. A pass ends on
// reaching the second-to-last key, so the last segment is never played.
class CPPartAnimation : public CPTask {
public:
    CPPartAnimation() { m_priority = 5000; }

    std::uint32_t GetObjectSize() override { return 68; }
    std::string GetTypeName() override { return "CPPartAnimation"; }

    void Suspend() override {}
    void Update() override;
    void Resume() override {}
    int GetKind() override { return 1; }

    void SetKeys(std::vector<plat::Matrix> keys, std::vector<float> durations);
    void CopyFrom(CPPtr<CPPartAnimation> source);

    // Not counted: the target holds this animation.
    void SetTarget(CPGameObject* target) { m_target = target; }
    CPGameObject* GetTarget() const { return m_target; }
    void SetLoop(bool loop) { m_loop = loop; }
    bool IsLooping() const { return m_loop; }
    float GetTime() const { return m_time; }
    std::int32_t GetKeyIndex() const { return m_keyIndex; }
    const std::vector<plat::Matrix>& GetKeys() const { return m_keys; }
    const std::vector<float>& GetDurations() const { return m_durations; }

    // Fewer keys never reach the end of a pass.
    static constexpr std::size_t kMinKeys = 3;
    // Passes one update ends at most; the time of any further ones is
    // dropped (a long stall, a pass of a few microseconds).
    static constexpr int kMaxPassesPerUpdate = 64;

private:
    std::vector<plat::Matrix> m_keys;
    std::vector<float> m_durations;
    CPGameObject* m_target = nullptr;
    float m_time = 0;
    std::int32_t m_keyIndex = 0;
    bool m_loop = false;
};

// Part name → its animation, for one part-animation file.
using PartAnimationTable = CPStringMap<CPPtr<CPPartAnimation>>;

// Reads a part-animation file's parts at the reader's cursor into the
// table; a part with fewer than three keys is refused, and reading stops at
// the first part the data does not hold whole. False when the file does not
// read whole: no part count, a count below 0 or beyond the data, a part cut
// short, or bytes after the last part.
bool ReadPartAnimations(CPFileReader& reader, PartAnimationTable& table);
