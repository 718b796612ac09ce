/*
 * Runs the core of a level object tree: activation, a dirty-flag transform pass, child lookup, ray
 * queries and deep copying of prototypes. Activate hands the idle part animation, the particle
 * system and the script to the kernel as tasks, then recurses into the children. Deactivate stops
 * them and recurses. The setters only store values and mark the object dirty; UpdateTransform then
 * rebuilds the matrices and boxes from the top down. The destructor deactivates the object and
 * clears the back-pointers that part animations and children hold to it.
 */
#include "game/CPGameObject.h"

#include <utility>

#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "game/CPCar.h"
#include "platform/math/Matrix.h"
#include "scene/CPAnimatedObject.h"
#include "scene/CPDrawable.h"
#include "scene/CPLight.h"
#include "scene/CPParticleSystem.h"
#include "scene/CPRenderObject.h"
#include "scene/CPSprite.h"
#include "script/CPScriptManager.h"
#include "script/ScriptHandles.h"

CPGameObject::CPGameObject(std::string name) : m_name(std::move(name)) {}

CPGameObject::~CPGameObject()
{
    // No CPPtr to this object may be made from here on: it would revive it.
    Deactivate();
    // The kernel may still hold a part animation for a pass: it must not
    // reach back into this object.
    m_partAnimations.ForEach([](const std::string&, CPPtr<CPPartAnimation>& animation) {
        if (animation) animation->SetTarget(nullptr);
    });
    if (m_currentPartAnimation) m_currentPartAnimation->SetTarget(nullptr);
    // m_parent is a raw pointer. A child held elsewhere would otherwise walk into freed memory
    // through GetScriptOwner.
    for (const CPPtr<CPGameObject>& child : m_children)
        if (child) child->m_parent = nullptr;
    // A particle system may run without its object's activation (a burning
    // target's flames start on their own): it must not emit at an object
    // that is gone.
    if (CPParticleSystem* particles = GetParticleSystem()) particles->Stop();
}

void CPGameObject::CollectObjects(std::vector<CPPtr<CPGameObject>>& objects)
{
    // Pre-order walk: root A with children B (holding C) and D yields A, B, C, D.
    objects.push_back(this);
    for (const CPPtr<CPGameObject>& child : m_children) child->CollectObjects(objects);
}

void CPGameObject::PostToScript(const char* command)
{
    CPScriptManager* manager = GetScriptManager();
    // The script is not ours: once the manager has let it go it may be gone.
    if (!m_script || !manager || !CPManagedObject::IsKnownObject(m_script)) return;
    // This object's handle goes along as the command's argument.
    manager->SendCommandByObject(m_script, command, HandleToString(this));
}

void CPGameObject::Activate(std::int32_t priority)
{
    // Repeated calls return here, so a task is never added to the kernel twice and the script gets
    // no second reference.
    if (m_active) return;
    m_active = true;
    if (m_currentPartAnimation) {
        m_currentPartAnimation->SetPriority(priority);
        if (CPKernel* kernel = CPKernel::Get()) kernel->AddTask(m_currentPartAnimation);
    }
    // A hidden object's particles are not started. Particles already running, such as a target's
    // flames started when hit, are not added again.
    if (CPParticleSystem* particles = GetParticleSystem(); particles && m_visible && !particles->IsRunning()) {
        particles->SetPriority(priority);
        if (CPKernel* kernel = CPKernel::Get()) kernel->AddTask(particles);
    }
    // Children start at the same priority, after this object's own tasks.
    for (const CPPtr<CPGameObject>& child : m_children) child->Activate(priority);
    if (m_script) {
        m_script->SetPriority(priority);
        if (CPKernel* kernel = CPKernel::Get()) kernel->AddTask(m_script);
        // Held for the script, which gives it back through Release; counted
        // as that script's own reference.
        AddRef();
        if (lua_State* state = m_script->GetState()) CountHeldReference(state, this);
        // Posted last, once the script task is already in the kernel.
        PostToScript("add_object");
    }
}

void CPGameObject::Deactivate()
{
    if (!m_active) return;
    // Particles are stopped whether or not the object is visible, before the active flag is
    // cleared.
    if (CPParticleSystem* particles = GetParticleSystem()) particles->Stop();
    m_active = false;
    if (m_currentPartAnimation) m_currentPartAnimation->Stop();
    for (const CPPtr<CPGameObject>& child : m_children) child->Deactivate();
    // Children with scripts have already posted their own "delete_object" by this point.
    PostToScript("delete_object");
}

void CPGameObject::OnAnimationEnd()
{
    PostToScript("animation_end");
}

void CPGameObject::OnAnimationStopped()
{
    // Forwarded only when both an AI entity and the brains are installed; otherwise nothing
    // happens.
    if (m_aiEntity && s_enemyBrains) s_enemyBrains->OnAnimationStopped(*m_aiEntity);
}

void CPGameObject::OnAnimationReport(float scale)
{
    if (m_aiEntity && s_enemyBrains) s_enemyBrains->OnAnimationReport(*m_aiEntity, scale);
}

void CPGameObject::OnSecondAnimationReport(float scale)
{
    if (m_aiEntity && s_enemyBrains) s_enemyBrains->OnSecondAnimationReport(*m_aiEntity, scale);
}

void CPGameObject::StartAnimation(const AnimationStart& request, bool restart)
{
    // With restart clear and the same name already playing, this object is left as it is. Its
    // children are still asked.
    if (m_drawableKind == DrawableAnimated) {
        if (auto* animated = dynamic_cast<CPAnimatedObject*>(m_asDrawable);
            animated && (restart || request.name != animated->GetCurrentName())) {
            // Start time is the running time plus the delay: at 12.0 with a 0.5 delay, the
            // animation starts at 12.5.
            if (CPPtr<CPAnimation> animation = animated->FindAnimation(request.name))
                animated->Start(request.name, animation, static_cast<float>(g_runningTime) + request.startDelay,
                                request.speed, request.repeatCount, request.firstReportFrame,
                                request.secondReportFrame, request.notifyScript, restart);
        }
    }
    // Recursion happens even when this object has no animated drawable, so a group passes the
    // request down.
    for (const CPPtr<CPGameObject>& child : m_children) child->StartAnimation(request, restart);
}

void CPGameObject::AddAnimation(const std::string& name, CPPtr<CPPartAnimation> animation)
{
    if (!animation) return;
    // A second animation with the same name replaces the first in the map.
    m_partAnimations[name] = animation;
    if (name == "idle") {
        // The previous idle animation is stopped unless it is the very one being re-added.
        if (m_currentPartAnimation && m_currentPartAnimation != animation) m_currentPartAnimation->Stop();
        m_currentPartAnimation = animation;
        animation->SetLoop(true);
        if (m_active) {
            // Priority is fixed at 5000 here, not taken from the priority given to Activate.
            animation->SetPriority(5000);
            if (CPKernel* kernel = CPKernel::Get()) kernel->AddTask(animation);
        }
    }
    // Any part animation makes the object animated and no longer static.
    m_animated = true;
    m_isStatic = false;
}

CPPtr<CPPartAnimation> CPGameObject::GetPartAnimation(const std::string& name)
{
    const CPPtr<CPPartAnimation>* entry = m_partAnimations.Find(name);
    // Find does not insert, unlike GetChild: an absent name stays absent.
    return entry ? *entry : CPPtr<CPPartAnimation>();
}

void CPGameObject::SetLocalPose(const plat::Matrix& pose)
{
    m_pose = pose;
    // The flag is never cleared here. From now on UpdateTransform ignores the position and
    // rotation.
    m_hasPose = true;
    m_boundsValid = false;
    m_dirty = true;
}

void CPGameObject::SetPosition(const Vector3& position)
{
    m_position = position;
    m_boundsValid = false;
    m_dirty = true;
    // The physics body moves at once; the matrices wait for UpdateTransform.
    if (m_physicData) m_physicData->SetBodyPosition(position);
}

void CPGameObject::SetRotation(const plat::Quaternion& rotation)
{
    m_rotation = rotation;
    m_boundsValid = false;
    m_dirty = true;
    if (m_physicData) m_physicData->SetBodyRotation(rotation);
}

CPPtr<CPCar> CPGameObject::GetCar() const
{
    return m_car;
}

void CPGameObject::SetCar(CPPtr<CPCar> car)
{
    m_car = std::move(car);
}

void CPGameObject::SetParentMatrix(const plat::Matrix& matrix)
{
    m_parentMatrix = matrix;
    m_boundsValid = false;
    m_dirty = true;
}

void CPGameObject::SetVisible(bool visible)
{
    m_visible = visible;
    for (const CPPtr<CPGameObject>& child : m_children) child->SetVisible(visible);
}

namespace {

// Clears the flag on the whole subtree, since a scripted object and its parts may move.
void ClearStatic(CPGameObject& object)
{
    object.SetStatic(false);
    for (const CPPtr<CPGameObject>& child : object.GetChildren()) ClearStatic(*child);
}

}  // namespace

void CPGameObject::SetScript(CPPtr<CPLuaScript> script)
{
    ClearStatic(*this);
    // Only the raw pointer is kept, and the passed reference ends here. That is why PostToScript
    // checks that the script is still known.
    m_script = script.Get();
}

CPPtr<CPGameObject> CPGameObject::GetScriptOwner()
{
    // For root R (with a script) above A above B, calling this on B walks up to R. With no script
    // anywhere, the root itself is returned.
    if (m_script || !m_parent) return this;
    return m_parent->GetScriptOwner();
}

void CPGameObject::AddChild(CPPtr<CPGameObject> child)
{
    if (!child) return;
    child->m_parent = this;
    // A duplicate name stays in the vector twice, while the name index keeps only the latest
    // child.
    m_children.push_back(child);
    m_childrenByName[child->m_name] = child;
}

CPPtr<CPGameObject> CPGameObject::GetChild(const std::string& name)
{
    return m_childrenByName[name];
}

CPPtr<CPGameObject> CPGameObject::FindChild(const std::string& name)
{
    if (const CPPtr<CPGameObject>* entry = m_childrenByName.Find(name)) return *entry;
    for (const CPPtr<CPGameObject>& child : m_children)
        if (CPPtr<CPGameObject> found = child->FindChild(name)) return found;
    return {};
}

void CPGameObject::SetObb(const CPObb& box)
{
    m_mainBox = box;
    // Bounds are reset to this box alone. Children are merged back only at the next
    // UpdateTransform.
    m_bounds.SetFromObb(m_mainBox);
}

CPParticleSystem* CPGameObject::GetParticleSystem() const
{
    // The kind is checked first; the cast still yields null if the held object is not a particle
    // system.
    return m_drawableKind == DrawableParticles ? dynamic_cast<CPParticleSystem*>(m_drawable.Get()) : nullptr;
}

void CPGameObject::SetDrawable(CPPtr<CPManagedObject> drawable, DrawableKind kind)
{
    m_drawable = std::move(drawable);
    m_drawableKind = kind;
    // Both views are worked out once. Each is null when the held object is not of that type.
    m_asDrawable = dynamic_cast<CPDrawable*>(m_drawable.Get());
    m_asLight = dynamic_cast<CPLight*>(m_drawable.Get());
}

CPRenderable* CPGameObject::GetRenderable() const
{
    return m_asDrawable;
}

plat::Light* CPGameObject::GetRenderLight() const
{
    return m_asLight ? m_asLight->GetLight() : nullptr;
}

void CPGameObject::UpdateTransform()
{
    // A clean object returns with its subtree, so a dirty child under a clean parent is not
    // reached from here.
    if (!m_dirty) return;

    // Matrices compose left to right: rotation, then translation, then the parent's matrix.
    m_localMatrix = m_hasPose ? m_pose
                              : plat::MatrixRotationQuaternion(m_rotation) *
                                    plat::MatrixTranslation(m_position.x, m_position.y, m_position.z);
    m_worldMatrix = m_localMatrix * m_parentMatrix;

    for (CPObb& box : m_partBoxes) {
        box.worldMatrix = box.localMatrix * m_worldMatrix;
        box.Update();
    }
    m_mainBox.worldMatrix = m_mainBox.localMatrix * m_worldMatrix;
    m_mainBox.Update();

    // The bounds restart from the main box on every pass, so merges from earlier passes never pile
    // up.
    m_bounds.SetFromObb(m_mainBox);
    m_partsBox.FitObbs(m_partBoxes);

    for (const CPPtr<CPGameObject>& child : m_children) {
        child->m_boundsValid = false;
        // Each child is forced dirty to take the new parent matrix. Its boxes are then folded into
        // this object's boxes.
        child->m_parentMatrix = m_worldMatrix;
        child->m_dirty = true;
        child->UpdateTransform();
        m_partsBox.Add(child->m_partsBox);
        m_bounds.Merge(child->m_bounds);
    }

    if (m_shadow) m_bounds.ExtendTransformed();

    m_bounds.Update();
    m_boundsValid = true;
    m_dirty = false;
    // The watch is told after the flags are set, so it sees finished boxes.
    if (m_boxWatch) m_boxWatch->OnBoxChanged(*this);

    // Lights, sprites and particles read their owner's transform themselves.
    if ((m_drawableKind == DrawableMesh || m_drawableKind == DrawableAnimated) && m_asDrawable)
        m_asDrawable->SetWorldMatrix(m_worldMatrix);
}

CPAabb& CPGameObject::GetPartsBox()
{
    if (m_boxWatch) m_boxWatch->OnBoxChanged(*this);
    return m_partsBox;
}

bool CPGameObject::IntersectRay(RayQuery& query)
{
    // A skipped object or one without collision also hides its whole subtree from the ray.
    if (!m_collision || query.skip.Get() == this) return false;
    // The parts box includes the children's boxes, so a miss here prunes the whole subtree.
    if (!m_partsBox.IntersectSegment(query.origin, query.direction, query.length)) return false;

    bool hit = false;
    for (const CPObb& box : m_partBoxes)
        if (box.IntersectRay(query.origin, query.direction, query.length, query.plane)) hit = true;
    if (hit) {
        query.hitObject = this;
        query.hitOwner = GetScriptOwner();
    }

    // Children are tested even after a hit here, since one of them may be nearer.
    for (const CPPtr<CPGameObject>& child : m_children)
        if (child->IntersectRay(query)) hit = true;
    return hit;
}

void CPGameObject::CopyFrom(CPPtr<CPGameObject> source)
{
    // A null source leaves the object untouched.
    if (!source) return;
    const CPGameObject& from = *source;

    // The kind is copied even when the source drawable is not of the matching type; no drawable is
    // made then.
    m_drawableKind = from.m_drawableKind;
    if (m_drawableKind == DrawableMesh) {
        if (auto* part = dynamic_cast<CPRenderObject*>(from.m_asDrawable)) {
            CPPtr<CPRenderObject> copy = new CPRenderObject(this);
            copy->CopyFrom(part);
            copy->SetOwner(this);
            SetDrawable(copy, DrawableMesh);
        }
    }
    if (m_drawableKind == DrawableAnimated) {
        if (auto* animated = dynamic_cast<CPAnimatedObject*>(from.m_asDrawable)) {
            CPPtr<CPAnimatedObject> copy = new CPAnimatedObject(this);
            copy->CopyFrom(animated);
            copy->SetOwner(this);
            SetDrawable(copy, DrawableAnimated);
        }
    }
    if (m_drawableKind == DrawableSprite) {
        if (auto* sprite = dynamic_cast<CPSprite*>(from.m_asDrawable)) {
            // Sprite fields are copied one by one onto a new sprite of the same half size.
            CPPtr<CPSprite> copy = new CPSprite(sprite->GetHalfSize());
            copy->SetMaterial(sprite->GetMaterial());
            copy->angle = sprite->angle;
            copy->colour = sprite->colour;
            copy->uStart = sprite->uStart;
            copy->vStart = sprite->vStart;
            copy->uEnd = sprite->uEnd;
            copy->vEnd = sprite->vEnd;
            copy->SetOwner(this);
            SetDrawable(copy, DrawableSprite);
        }
    }
    if (m_drawableKind == DrawableLight && from.m_asLight) {
        CPPtr<CPLight> light = new CPLight();
        light->SetOwner(this);
        light->GetLightRecord() = from.m_asLight->GetLightRecord();
        SetDrawable(light, DrawableLight);
    }
    if (m_drawableKind == DrawableParticles && from.GetParticleSystem()) {
        CPPtr<CPParticleSystem> particles = from.GetParticleSystem()->CloneSystem();
        particles->SetOwner(this);
        SetDrawable(particles, DrawableParticles);
    }

    // Whole boxes: a box rebuilt from centre and half sizes alone would lose
    // its placement and sit unturned at the object's origin.
    for (const CPObb& box : from.m_partBoxes) m_partBoxes.push_back(box);

    for (const CPPtr<CPGameObject>& sourceChild : from.m_children) {
        // Each child is built fresh and copied recursively, then filed in both the list and the
        // name index.
        CPPtr<CPGameObject> child = new CPGameObject(sourceChild->m_name);
        child->m_parent = this;
        child->CopyFrom(sourceChild);
        m_children.push_back(child);
        m_childrenByName[child->m_name] = child;
    }

    m_material = from.m_material;
    m_damagedMaterial = from.m_damagedMaterial;
    m_shadowMaterial = from.m_shadowMaterial;
    flameIndex = from.flameIndex;
    objectClass = from.objectClass;
    health = from.health;
    reward = from.reward;
    m_position = from.m_position;
    m_rotation = from.m_rotation;
    m_parentMatrix = from.m_parentMatrix;
    m_localMatrix = from.m_localMatrix;
    m_worldMatrix = from.m_worldMatrix;
    m_bounds = from.m_bounds;
    m_mainBox = from.m_mainBox;

    // Each copy plays its own part animations, moving itself.
    source->m_partAnimations.ForEach([this](const std::string& name, CPPtr<CPPartAnimation>& animation) {
        if (!animation) return;
        CPPtr<CPPartAnimation> copy = new CPPartAnimation();
        copy->CopyFrom(animation);
        copy->SetTarget(this);
        AddAnimation(name, copy);
    });
    // Set after the animations: this overwrites the animated and static flags that AddAnimation
    // changed.
    m_animated = from.m_animated;
    m_hasPose = from.m_hasPose;
    m_pose = from.m_pose;

    m_boundsValid = false;
    m_dirty = true;
    m_name = from.m_name;
    m_visible = from.m_visible;
    m_isStatic = from.m_isStatic;
    m_shadow = from.m_shadow;
    // The script pointer is shared with the source. The copy starts inactive and has no car, AI
    // entity or flames.
    m_script = from.m_script;

    // The description only: a copy gets its own body when it needs one.
    if (from.m_physicData) {
        m_physicData = new CPPhysicData(this);
        m_physicData->CopyDescription(*from.m_physicData);
    }

    // The object is dirty, so this rebuilds its matrices and boxes from the copied parent matrix.
    UpdateTransform();
}
