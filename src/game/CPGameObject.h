#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "AI/Vector3.h"
#include "core/CPAabb.h"
#include "core/CPManagedObject.h"
#include "core/CPObb.h"
#include "core/CPPtr.h"
#include "core/CPStringMap.h"
#include "game/AnimationStart.h"
#include "game/CPPhysicData.h"
#include "game/EnemyBrains.h"
#include "game/RayQuery.h"
#include "platform/math/MathTypes.h"
#include "Render/CPMaterial.h"
#include "scene/CPPartAnimation.h"
#include "Render/CPRenderItem.h"
#include "script/CPLuaScript.h"

class AI_Entity;
class CPCar;
class CPGameObject;
class CPDrawable;
class CPLight;
class CPParticleSystem;

// What the damage rules need of the game above the scene: the level's
// stage and target gates, the reward and the effect records of the weapons
// system. The weapons system installs it; without it a hit on a target
// only reaches the object's script (and an enemy's brain).
class DamageWorld {
public:
    virtual ~DamageWorld() = default;
    // Whether a destructible target's hit counts: its stage is the level's,
    // or it is a current target.
    virtual bool CountsHit(CPGameObject& target) = 0;
    // The level is told, and the reward is paid.
    virtual void OnTargetDestroyed(CPGameObject& target) = 0;
    // A weapon record launched at the point, pointing up.
    virtual void CreateEffect(const std::string& record, const Vector3& point) = 0;
};

// What keeps objects filed by their boxes of parts (the level's run-time
// list): told whenever an object's box may have changed.
class BoxWatch {
public:
    virtual ~BoxWatch() = default;
    virtual void OnBoxChanged(const CPGameObject& object) = 0;
};

// Scales every damage dealt to enemies and destructible targets; the
// player's equipment sets it.
extern float g_damageFactor;

// The base of every object placed in a level: a name, a transform relative
// to its parent, a tree of children with a name index, one drawable,
// oriented and world-aligned boxes, and an optional script told about its
// activation. Prototypes are built once and then deep-copied by CopyFrom.
class CPGameObject : public CPManagedObject, public CPRenderItem {
public:
    explicit CPGameObject(std::string name);
    ~CPGameObject() override;

    // Every game object class reports the base's size and type name.
    std::uint32_t GetObjectSize() final { return 988; }
    std::string GetTypeName() final { return "CPGameObject - " + m_name; }

    // Appends this object, then its subtree, parents before children.
    virtual void CollectObjects(std::vector<CPPtr<CPGameObject>>& objects);
    virtual void Activate(std::int32_t priority);
    virtual void Deactivate();
    // Makes this freshly constructed object a deep copy of source.
    virtual void CopyFrom(CPPtr<CPGameObject> source);
    virtual void OnAnimationEnd();
    // Hooks of the animated drawable, handed to the enemy brain driving the
    // object; the scale is the drawable's.
    void OnAnimationStopped();
    void OnAnimationReport(float scale);
    void OnSecondAnimationReport(float scale);

    // Starts the named vertex-frame animation on this object's animated
    // drawable (unless it already plays it and restart is clear) and then
    // on every descendant; a name a drawable does not hold changes nothing
    // there.
    void StartAnimation(const AnimationStart& request, bool restart);

    // Stores a part animation under the name; "idle" becomes the current
    // one, loops and plays while the object is active.
    void AddAnimation(const std::string& name, CPPtr<CPPartAnimation> animation);
    CPPtr<CPPartAnimation> GetPartAnimation(const std::string& name);
    CPPtr<CPPartAnimation> GetCurrentPartAnimation() const { return m_currentPartAnimation; }
    bool IsAnimated() const { return m_animated; }
    // A part animation's pose: from now on the placement relative to the
    // parent, in place of the position and rotation.
    void SetLocalPose(const plat::Matrix& pose);
    bool HasLocalPose() const { return m_hasPose; }

    Vector3& GetPosition() { return m_position; }
    void SetPosition(const Vector3& position);
    const plat::Quaternion& GetRotation() const { return m_rotation; }
    void SetRotation(const plat::Quaternion& rotation);
    void SetParentMatrix(const plat::Matrix& matrix);
    // Rebuilds the matrices and boxes of a dirty object and its subtree.
    void UpdateTransform();

    // The object and all its descendants.
    void SetVisible(bool visible);
    // This object's own flag alone; its descendants keep theirs (a hidden
    // object's subtree is not drawn, whatever their flags say).
    void SetOwnVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const override { return m_visible; }
    void SetScript(CPPtr<CPLuaScript> script);
    CPPtr<CPLuaScript> GetScript() const { return m_script; }
    // The nearest object up the parent chain, this one included, that has a
    // script; the root when none has.
    CPPtr<CPGameObject> GetScriptOwner();

    void AddChild(CPPtr<CPGameObject> child);
    // The direct child of that name; asking for an absent name files an
    // empty entry under it.
    CPPtr<CPGameObject> GetChild(const std::string& name);
    // A direct child's entry first (even an empty one), then depth first.
    CPPtr<CPGameObject> FindChild(const std::string& name);
    const std::vector<CPPtr<CPGameObject>>& GetChildren() const { return m_children; }
    CPGameObject* GetParent() const { return m_parent; }

    // Whether the ray meets a part box of this object or its subtree; the
    // query keeps the nearest hit.
    bool IntersectRay(RayQuery& query);

    void SetObb(const CPObb& box);
    const CPObb& GetMainBox() const { return m_mainBox; }
    std::vector<CPObb>& GetPartBoxes() { return m_partBoxes; }
    const CPAabb& GetPartsBox() const { return m_partsBox; }
    // A hand on the box: what files this object by it is told.
    CPAabb& GetPartsBox();
    // What files this object by its box of parts, told whenever the box may
    // change; null for nothing.
    void SetBoxWatch(BoxWatch* watch) { m_boxWatch = watch; }
    BoxWatch* GetBoxWatch() const { return m_boxWatch; }
    const CPAabb& GetBounds() const { return m_bounds; }

    // The drawable and its kind; a light or a particle system is held here
    // too, though it is not a drawable.
    void SetDrawable(CPPtr<CPManagedObject> drawable, DrawableKind kind);
    DrawableKind GetDrawableKind() const override { return m_drawableKind; }
    // The kind alone: a group (5) draws nothing of its own, whatever it holds.
    void SetDrawableKind(DrawableKind kind) { m_drawableKind = kind; }
    // What is held, as a drawable or as a light; null when it is not one.
    CPDrawable* GetDrawable() const { return m_asDrawable; }
    CPLight* GetLight() const { return m_asLight; }
    // The particle system held as the drawable of kind 4; null otherwise.
    CPParticleSystem* GetParticleSystem() const;

    // What the render queue reads.
    CPRenderable* GetRenderable() const override;
    plat::Light* GetRenderLight() const override;
    std::size_t GetRenderChildCount() const override { return m_children.size(); }
    CPRenderItem* GetRenderChild(std::size_t index) const override { return m_children[index].Get(); }

    const plat::Matrix& GetParentMatrix() const { return m_parentMatrix; }
    const plat::Matrix& GetLocalMatrix() const { return m_localMatrix; }
    const plat::Matrix& GetWorldMatrix() const { return m_worldMatrix; }

    const std::string& GetName() const { return m_name; }
    bool IsActive() const { return m_active; }
    bool IsDirty() const { return m_dirty; }
    void SetDirty() { m_dirty = true; }
    // Set when the boxes match the transform; a drawable that has consumed
    // a new world matrix clears it.
    bool IsBoundsValid() const { return m_boundsValid; }
    void SetBoundsValid(bool valid) { m_boundsValid = valid; }
    bool IsStatic() const { return m_isStatic; }
    void SetStatic(bool isStatic) { m_isStatic = isStatic; }
    bool HasCollision() const { return m_collision; }
    void SetCollision(bool collision) { m_collision = collision; }
    bool HasShadow() const override { return m_shadow; }
    void SetShadow(bool shadow) { m_shadow = shadow; }

    // The model's look, and its look once damaged.
    void SetMaterial(CPPtr<CPMaterial> material) { m_material = std::move(material); }
    void SetDamagedMaterial(CPPtr<CPMaterial> material) { m_damagedMaterial = std::move(material); }
    CPPtr<CPMaterial> GetMaterial() const { return m_material; }
    CPPtr<CPMaterial> GetDamagedMaterial() const { return m_damagedMaterial; }
    // What the object's ground shadow is drawn with.
    void SetShadowMaterial(CPPtr<CPMaterial> material) { m_shadowMaterial = std::move(material); }
    CPPtr<CPMaterial> GetShadowMaterial() const { return m_shadowMaterial; }

    // The physics description and body; empty for objects without physics.
    CPPtr<CPPhysicData> GetPhysicData() const { return m_physicData; }
    void SetPhysicData(CPPtr<CPPhysicData> data) { m_physicData = std::move(data); }

    // The car model of a vehicle; empty for every other object.
    CPPtr<CPCar> GetCar() const;
    void SetCar(CPPtr<CPCar> car);

    void SetAIEntity(AI_Entity* entity) { m_aiEntity = entity; }
    AI_Entity* GetAIEntity() const { return m_aiEntity; }

    // A hit: the script hears of it, the enemy brain takes it and a
    // destructible target (class 3) loses health, burns and pays when it
    // breaks.
    void Damage(const Vector3& point, const Vector3& direction, float amount, bool noSplash, bool quiet,
                bool weakOnly);
    // The damaged look or the flames of the first counted hit.
    void ShowDamage();
    // The damaged look of this object and its subtree, with an explosion
    // from each destructible part that has one.
    void ShowDestruction();
    // A wreck settles: a small random tilt and a drop of at most 0.25.
    void SinkAndTilt();
    void SetGibOnDeath(bool on);
    // The flame system burning on the object once hit; empty before.
    CPPtr<CPParticleSystem> GetFlames() const;
    // Where the damage rules reach the game; null for none.
    static void SetDamageWorld(DamageWorld* world) { s_damageWorld = world; }
    static DamageWorld* GetDamageWorld() { return s_damageWorld; }
    // Where objects reach the enemy brains; null for none.
    static void SetEnemyBrains(EnemyBrains* brains) { s_enemyBrains = brains; }
    static EnemyBrains* GetEnemyBrains() { return s_enemyBrains; }

    // Filled by the model loader; the damage rules read them.
    std::int32_t flameIndex = -1;
    std::int32_t objectClass = 0;
    float health = 0;
    float reward = 0;
    std::string param;
    std::int32_t stage = -1;

protected:
    // Posts a command with this object's handle to its script.
    void PostToScript(const char* command);

    bool m_active = false;
    CPAabb m_partsBox;
    BoxWatch* m_boxWatch = nullptr;
    CPAabb m_bounds;
    CPObb m_mainBox;
    std::vector<CPObb> m_partBoxes;
    plat::Matrix m_parentMatrix;
    plat::Matrix m_localMatrix;
    plat::Matrix m_worldMatrix;
    Vector3 m_position{0, 0, 0};
    plat::Quaternion m_rotation;
    bool m_dirty = true;
    std::vector<CPPtr<CPGameObject>> m_children;
    CPStringMap<CPPtr<CPGameObject>> m_childrenByName{100};
    CPGameObject* m_parent = nullptr;
    std::string m_name;
    bool m_visible = true;
    bool m_isStatic = true;
    CPLuaScript* m_script = nullptr;
    bool m_collision = true;
    AI_Entity* m_aiEntity = nullptr;
    CPPtr<CPMaterial> m_material;
    CPPtr<CPMaterial> m_damagedMaterial;
    bool m_boundsValid = true;
    bool m_shadow = true;
    CPPtr<CPManagedObject> m_drawable;
    DrawableKind m_drawableKind = DrawableGroup;
    // m_drawable seen as what it is, worked out once when it is set.
    CPDrawable* m_asDrawable = nullptr;
    CPLight* m_asLight = nullptr;
    CPPtr<CPPhysicData> m_physicData;
    CPPtr<CPMaterial> m_shadowMaterial;
    CPStringMap<CPPtr<CPPartAnimation>> m_partAnimations{100};
    CPPtr<CPPartAnimation> m_currentPartAnimation;
    bool m_animated = false;
    bool m_hasPose = false;
    plat::Matrix m_pose;
    CPPtr<CPParticleSystem> m_flames;
    static DamageWorld* s_damageWorld;
    static EnemyBrains* s_enemyBrains;
    // Declared after the data: released before it, as the car drives its body.
    CPPtr<CPCar> m_car;
};
