/*
 * Plays per-frame vertex animations for a game object; each animation is a list of frames with
 * their own vertices, indices and device buffers. The frame shown follows from the global running
 * time, the start time and the speed. AddAnimation registers animations by name and Start switches
 * the current one, while Play advances the frame, counts passes and sends reports to the owner and
 * a script. Fill calls Play, then writes the frame moved by the owner's world matrix and run
 * through the vertex effects; GetMeshBuffers gives the frame's buffers instead. The object owns
 * its vertex effects, deleting them and cloning those of a source it copies.
 */
#include "scene/CPAnimatedObject.h"

#include <algorithm>
#include <cmath>

#include "core/CPGlobalTimer.h"
#include "game/CPGameObject.h"
#include "platform/math/Matrix.h"
#include "scene/CPVertexEffect.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "script/ScriptHandles.h"

CPAnimatedObject::CPAnimatedObject(CPGameObject* owner)
{
    // The owner is not owned here; it receives the stop and report callbacks and supplies the
    // world matrix.
    m_owner = owner;
}

CPAnimatedObject::~CPAnimatedObject()
{
    // The effects were handed over through AddEffect and are owned here.
    for (CPVertexEffect* effect : m_effects) delete effect;
}

void CPAnimatedObject::AddAnimation(const std::string& name, CPPtr<CPAnimation> animation)
{
    // A name already present is replaced; only the first animation added becomes current, timed
    // from running time 0 and not stopped.
    m_animations[name] = animation;
    if (m_current) return;
    m_current = animation;
    m_currentName = name;
    m_startTime = 0;
    m_stopped = false;
    m_currentFrame = -1;
}

CPPtr<CPAnimation> CPAnimatedObject::FindAnimation(const std::string& name)
{
    const CPPtr<CPAnimation>* entry = m_animations.Find(name);
    // An empty pointer when no animation has the name.
    return entry ? *entry : CPPtr<CPAnimation>();
}

void CPAnimatedObject::Start(const std::string& name, CPPtr<CPAnimation> animation, float startTime, float speed,
                             std::int32_t passLimit, std::int32_t reportFrame, std::int32_t secondReportFrame,
                             CPPtr<CPLuaScript> reportScript, bool restart)
{
    m_currentName = name;
    m_current = std::move(animation);
    m_startTime = startTime;
    m_passes = 0;
    m_passLimit = passLimit;
    m_reportedFrame = -1;
    // Without a restart, a second report already sent is not sent again until the next pass.
    if (restart) m_secondReportedFrame = -1;
    m_reportFrame = reportFrame;
    m_secondReportFrame = secondReportFrame;
    m_speed = speed;
    m_reportScript = std::move(reportScript);
    m_currentFrame = -1;
    m_stopped = false;
    // Vertex effects start over with the new animation.
    for (CPVertexEffect* effect : m_effects) effect->Reset();
}

void CPAnimatedObject::AddEffect(CPVertexEffect* effect)
{
    // Takes ownership; null is ignored.
    if (!effect) return;
    m_effects.push_back(effect);
    m_hasEffects = true;
}

std::int32_t CPAnimatedObject::FrameAt() const
{
    if (!m_current) return -1;
    const CPAnimation& animation = *m_current;
    // Only frames that are both counted and stored are used.
    const std::int32_t count = std::min<std::int32_t>(animation.frameCount, static_cast<std::int32_t>(animation.frames.size()));
    if (count <= 0) return -1;
    // Elapsed time scaled by the speed; before the start time it is negative and gives frame 0.
    double t = (g_runningTime - m_startTime) * m_speed;
    const double duration = animation.duration;
    // A remainder, not a subtraction per pass: after a long pause or at a
    // high speed that loop would run for ages.
    if (duration > 0 && t > duration) {
        t = std::fmod(t, duration);
        // An exact multiple of the duration stays at the last moment instead of jumping to frame
        // 0: with duration 2, t 4 becomes 2.
        if (t == 0) t = duration;
    }
    const double f = animation.frameTime > 0 ? t / animation.frameTime : 0;
    if (!(f >= 0)) return 0;
    // With frameTime 0.5 and 4 frames, t 1 gives frame 2 and t 2 gives 4, clamped to 3; NaN gives
    // 0.
    return f >= count - 1 ? count - 1 : static_cast<std::int32_t>(f);
}

void CPAnimatedObject::Report(const char* command)
{
    CPScriptManager* scripts = GetScriptManager();
    if (!m_reportScript || !scripts) return;
    // The command goes to the report script with the script's handle as text.
    scripts->SendCommandByObject(m_reportScript, command, HandleToString(m_reportScript.Get()));
}

void CPAnimatedObject::Play()
{
    // A stopped animation holds its frame until Start is called again.
    if (m_stopped) return;
    const std::int32_t f = FrameAt();
    if (f < 0) return;
    const std::int32_t count = static_cast<std::int32_t>(m_current->frames.size());

    // A frame lower than the last one shown means the time wrapped past the duration.
    if (m_currentFrame >= 0 && m_currentFrame > f) {
        // Wrapped into a new pass.
        m_reportedFrame = m_secondReportedFrame = -1;
        m_passes += 1;
        // With a pass limit of 3 the animation stops at the third wrap; a limit of 0 or less never
        // stops it.
        if (m_passLimit > 0 && m_passes >= m_passLimit) {
            m_stopped = true;
            // The second-to-last frame stays; a one-frame animation has none.
            m_currentFrame = std::max(0, count - 2);
            // The stop is reported to the script and the owner before the name is cleared.
            Report("animation_stopped");
            if (m_owner) m_owner->OnAnimationStopped();
            m_currentName.clear();
        }
    }
    if (!m_stopped) m_currentFrame = f;
    // Each report fires once per pass, on the first update whose frame reaches its report frame; a
    // negative report frame turns it off.
    if (m_reportFrame >= 0 && m_reportedFrame < 0 && m_reportFrame <= f) {
        m_reportedFrame = f;
        Report("animation_report");
        if (m_owner) m_owner->OnAnimationReport(m_scale);
    }
    if (m_secondReportFrame >= 0 && m_secondReportedFrame < 0 && m_secondReportFrame <= f) {
        m_secondReportedFrame = f;
        if (m_owner) m_owner->OnSecondAnimationReport(m_scale);
    }
}

std::int32_t CPAnimatedObject::GetVertexCount()
{
    // The count comes from the held frame once stopped, else from FrameAt at the current running
    // time; 0 when there is no such frame.
    const std::int32_t f = m_stopped ? m_currentFrame : FrameAt();
    if (f < 0 || !m_current || f >= static_cast<std::int32_t>(m_current->frames.size())) return 0;
    return static_cast<std::int32_t>(m_current->frames[static_cast<std::size_t>(f)].vertices.size());
}

std::int32_t CPAnimatedObject::GetIndexCount()
{
    const std::int32_t f = m_stopped ? m_currentFrame : FrameAt();
    if (f < 0 || !m_current || f >= static_cast<std::int32_t>(m_current->frames.size())) return 0;
    return static_cast<std::int32_t>(m_current->frames[static_cast<std::size_t>(f)].indices.size());
}

void CPAnimatedObject::Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex)
{
    Play();
    // Play runs first so the frame written is current; a nonzero static state writes nothing.
    if (m_staticState != 0 || !m_current || m_currentFrame < 0 ||
        m_currentFrame >= static_cast<std::int32_t>(m_current->frames.size()))
        return;

    const CPAnimation::Frame& frame = m_current->frames[static_cast<std::size_t>(m_currentFrame)];
    // The frames were scaled as they were read: scaling them again here
    // would draw a part with a vertex effect at the square of the scale.
    const plat::Matrix world = m_owner ? m_owner->GetWorldMatrix() : plat::Matrix();
    const plat::Matrix& m = world;
    const std::uint32_t count = static_cast<std::uint32_t>(frame.vertices.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        vertices[i] = frame.vertices[i];
        // Positions take the whole world transform and normals leave out its translation; the
        // effects then work on world-space vertices.
        vertices[i].position = plat::Vec3TransformCoord(frame.vertices[i].position, m);
        vertices[i].normal = plat::Vec3TransformNormal(frame.vertices[i].normal, m);
    }
    for (CPVertexEffect* effect : m_effects) effect->Apply(vertices, vertices, count);

    // A mirrored owner would turn every triangle inside out.
    plat::Matrix upper = world;
    // Only the upper 3×3 part decides handedness, so the translation and projection terms are
    // cleared before the determinant.
    upper.m[0][3] = upper.m[1][3] = upper.m[2][3] = 0;
    upper.m[3][0] = upper.m[3][1] = upper.m[3][2] = 0;
    upper.m[3][3] = 1;
    const bool mirrored = plat::MatrixDeterminant(upper) < 0;
    const std::size_t n = frame.indices.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t from = i;
        // For a mirrored owner the second and third index of each whole triangle swap, so 0, 1, 2
        // becomes 0, 2, 1; a trailing incomplete triangle keeps its order.
        if (mirrored && i % 3 != 0 && (i - i % 3) + 2 < n) from = (i % 3 == 1) ? i + 1 : i - 1;
        // firstVertex moves the indices to where these vertices sit in the caller's buffer; the
        // sum is kept to 16 bits.
        indices[i] = static_cast<std::uint16_t>(frame.indices[from] + firstVertex);
    }
}

CPMeshBuffers* CPAnimatedObject::GetMeshBuffers()
{
    if (!m_current) return nullptr;
    // The held frame's own buffers once a frame has been shown, otherwise the animation picks them
    // from the elapsed time.
    if (m_currentFrame >= 0 && m_currentFrame < static_cast<std::int32_t>(m_current->frames.size()))
        return m_current->frames[static_cast<std::size_t>(m_currentFrame)].buffers;
    return m_current->GetFrameBuffers(static_cast<float>(g_runningTime - m_startTime));
}

void CPAnimatedObject::CopyFrom(CPPtr<CPAnimatedObject> source)
{
    // Null or self copies do nothing; the owner is not copied, so this object keeps its own.
    if (!source || source.Get() == this) return;
    CPAnimatedObject& from = *source;
    // Animations are shared by pointer, not duplicated.
    m_animations.Clear();
    from.m_animations.ForEach([this](const std::string& name, CPPtr<CPAnimation>& animation) {
        m_animations[name] = animation;
    });
    m_current = from.m_current;
    m_currentName = from.m_currentName;
    m_startTime = from.m_startTime;
    m_passLimit = from.m_passLimit;
    m_passes = from.m_passes;
    m_reportedFrame = from.m_reportedFrame;
    m_secondReportedFrame = from.m_secondReportedFrame;
    m_reportFrame = from.m_reportFrame;
    m_secondReportFrame = from.m_secondReportFrame;
    m_reportScript = from.m_reportScript;
    m_currentFrame = from.m_currentFrame;
    m_stopped = from.m_stopped;
    m_speed = from.m_speed;
    m_scale = from.m_scale;
    m_staticState = from.m_staticState;
    m_material = from.m_material;
    m_hasEffects = from.m_hasEffects;
    // Effects are cloned rather than shared, so each object deletes only its own.
    for (CPVertexEffect* effect : m_effects) delete effect;
    m_effects.clear();
    for (const CPVertexEffect* effect : from.m_effects) m_effects.push_back(effect->Clone());
}
