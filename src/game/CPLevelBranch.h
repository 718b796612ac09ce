#pragma once
#include <list>
#include <vector>

#include "AI/Vector3.h"
#include "core/CPAabb.h"
#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "game/CPGameObject.h"
#include "game/RayQuery.h"

class CPPerspectiveCamera;

// A node of the binary tree over the level's static objects: leaves are
// woken and put to sleep around the player, drawn when in view, and answer
// the ray and sphere queries. Built once per level.
class CPLevelBranch : public CPManagedObject {
public:
    using ObjectList = std::vector<CPPtr<CPGameObject>>;

    std::uint32_t GetObjectSize() override { return sizeof(CPLevelBranch); }
    std::string GetTypeName() override { return "CPLevelBranch"; }

    void Build(const ObjectList& objects);
    void Distribute(const ObjectList& objects);
    void Split();
    void CollectVisible(const CPPerspectiveCamera& camera);
    void SubmitObjects();
    void UpdateActivation(float x, float y, float range);
    void DeactivateObjects();
    // Every awake leaf below: its objects lose their bodies and sleep, so
    // that the leaf wakes them again when the point comes back.
    void PutToSleep();
    bool CrossRay(RayQuery& query);
    void CollectInSphere(const Vector3& centre, float radius, std::list<CPPtr<CPGameObject>>& out);
    void CollectInSphereNoLand(const Vector3& centre, float radius, std::list<CPPtr<CPGameObject>>& out);

    bool IsLeaf() const { return !first; }
    bool IsActive() const { return active; }
    const CPAabb& GetBounds() const { return bounds; }
    const ObjectList& GetObjects() const { return objects; }
    const ObjectList& GetDynamicObjects() const { return dynamicObjects; }
    const ObjectList& GetStaticMeshes() const { return staticMeshes; }
    CPLevelBranch* GetFirst() const { return first.Get(); }
    CPLevelBranch* GetSecond() const { return second.Get(); }

private:
    void Collect(const Vector3& centre, float radius, std::list<CPPtr<CPGameObject>>& out, bool skipLand);

    CPAabb bounds;
    CPPtr<CPLevelBranch> first;
    CPPtr<CPLevelBranch> second;
    ObjectList objects;
    ObjectList dynamicObjects;
    ObjectList staticMeshes;
    bool active = false;
    // Every leaf below is awake (an empty node counts as awake).
    bool allAwake = false;
};
