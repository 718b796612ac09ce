#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/CPPtr.h"
#include "core/CPStringMap.h"
#include "scene/CPAnimation.h"
#include "scene/CPDrawable.h"

class CPLuaScript;
class CPVertexEffect;

// The drawable of one node of an animated model: its vertex-frame
// animations by name, the one playing, its passes, its stop after a number
// of passes and its reports of chosen frames to a script and to the owner.
class CPAnimatedObject : public CPDrawable {
public:
    explicit CPAnimatedObject(CPGameObject* owner = nullptr);
    ~CPAnimatedObject() override;
    CPAnimatedObject(const CPAnimatedObject&) = delete;
    CPAnimatedObject& operator=(const CPAnimatedObject&) = delete;

    std::uint32_t GetObjectSize() override { return 196; }
    std::string GetTypeName() override { return "CPAnimatedObject"; }

    std::int32_t IsStatic() override { return m_staticState; }
    void SetStatic(std::int32_t state) override { m_staticState = state; }
    // Of the frame the current time shows.
    std::int32_t GetVertexCount() override;
    std::int32_t GetIndexCount() override;
    // Plays: advances the frame, counts passes, stops, reports; then, for
    // static state 0 only, writes the frame moved by the owner.
    void Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex) override;
    // The frame drawn, or the one the running time shows before the first
    // fill.
    CPMeshBuffers* GetMeshBuffers() override;
    CPPtr<CPMaterial> GetMaterial() override { return m_material; }
    void SetMaterial(CPPtr<CPMaterial> material) { m_material = std::move(material); }

    // Stores the animation under the name, replacing one of that name; the
    // first one becomes current, playing from time 0.
    void AddAnimation(const std::string& name, CPPtr<CPAnimation> animation);
    CPPtr<CPAnimation> FindAnimation(const std::string& name);
    // Shares the animations, copies the playback and clones the effects.
    virtual void CopyFrom(CPPtr<CPAnimatedObject> source);

    // What a game object's StartAnimation sets: the named animation from
    // startTime, no passes, the first report due again, effects reset. The
    // second report is due again only on a restart: a switch to another
    // animation keeps it as the pass left it.
    void Start(const std::string& name, CPPtr<CPAnimation> animation, float startTime, float speed,
               std::int32_t passLimit, std::int32_t reportFrame, std::int32_t secondReportFrame,
               CPPtr<CPLuaScript> reportScript, bool restart = true);

    // Takes ownership of the effect.
    void AddEffect(CPVertexEffect* effect);
    const std::vector<CPVertexEffect*>& GetEffects() const { return m_effects; }
    bool HasEffects() const { return m_hasEffects; }

    const std::string& GetCurrentName() const { return m_currentName; }
    CPPtr<CPAnimation> GetCurrentAnimation() const { return m_current; }
    // The index of the frame drawn; −1 before the first fill.
    std::int32_t GetCurrentFrame() const { return m_currentFrame; }
    bool IsStopped() const { return m_stopped; }
    std::int32_t GetPasses() const { return m_passes; }
    float GetStartTime() const { return m_startTime; }
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }

private:
    // The frame index the running time shows; −1 without frames.
    std::int32_t FrameAt() const;
    void Play();
    void Report(const char* command);

    CPPtr<CPMaterial> m_material;
    CPStringMap<CPPtr<CPAnimation>> m_animations{100};
    CPPtr<CPAnimation> m_current;
    float m_startTime = 0;
    std::int32_t m_passLimit = 0;
    std::int32_t m_passes = 0;
    std::int32_t m_reportedFrame = -1;
    std::int32_t m_secondReportedFrame = -1;
    std::int32_t m_reportFrame = -1;
    std::int32_t m_secondReportFrame = -1;
    CPPtr<CPLuaScript> m_reportScript;
    // An index rather than a pointer: a shared animation loaded again by a
    // later model gets a new frame array.
    std::int32_t m_currentFrame = -1;
    bool m_stopped = false;
    std::string m_currentName;
    bool m_hasEffects = false;
    std::vector<CPVertexEffect*> m_effects;
    float m_scale = 1.0f;
    std::int32_t m_staticState = 0;
    float m_speed = 1.0f;
};
