/*
 * Builds and walks a binary tree over the level's static objects. Build gives a node a box around
 * its objects' bounds and part boxes, then sorts what they collect into a drawn-mesh list and a
 * list of everything else. Split halves a node's objects at the middle of their centres along the
 * widest axis and builds each half, recursing until a half would be empty. Drawing, ray and sphere
 * queries, and waking all descend only into nodes whose box passes the test, and act on the
 * objects of leaves. The active and allAwake flags carry the waking state from frame to frame.
 */
#include "game/CPLevelBranch.h"

#include <algorithm>
#include <cmath>

#include "Render/CPPerspectiveCamera.h"
#include "Render/CPRender.h"
#include "Render/CPRenderBlock.h"

void CPLevelBranch::Build(const ObjectList& list)
{
    objects = list;
    if (objects.empty()) return;
    bounds = objects.front()->GetBounds();
    // The queries test the part boxes, which a model without a main box
    // keeps outside its bounds: the node holds both, or it would hide them.
    // (An object without part boxes has an inverted parts box, which adds
    // nothing.)
    for (const CPPtr<CPGameObject>& object : objects) {
        bounds.Merge(object->GetBounds());
        bounds.Merge(object->GetPartsBox());
    }
    bounds.Update();
    ObjectList all;
    // The drawn and deactivated lists come from everything CollectObjects gathers from the node's
    // objects, not from the node's own list.
    for (const CPPtr<CPGameObject>& object : objects) object->CollectObjects(all);
    Distribute(all);
}

void CPLevelBranch::Distribute(const ObjectList& list)
{
    for (const CPPtr<CPGameObject>& object : list) {
        // Group drawables go into neither list, so SubmitObjects and DeactivateObjects never touch
        // them.
        if (object->GetDrawableKind() == DrawableGroup) continue;
        if (object->IsStatic() && object->GetDrawableKind() == DrawableMesh)
            staticMeshes.push_back(object);
        else
            dynamicObjects.push_back(object);
    }
}

void CPLevelBranch::Split()
{
    // A node with one object or none stays a leaf.
    if (objects.size() <= 1) return;
    plat::Vec3 lo = objects.front()->GetBounds().centre, hi = lo;
    for (const CPPtr<CPGameObject>& object : objects) {
        const plat::Vec3& c = object->GetBounds().centre;
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
    }
    const plat::Vec3 mid = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    const plat::Vec3 extent = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    // The axis is the widest spread of centres; ties go to x, then y.
    int axis = 2;
    if (extent.x >= extent.y && extent.x >= extent.z)
        axis = 0;
    else if (extent.y >= extent.x && extent.y >= extent.z)
        axis = 1;
    auto along = [axis](const plat::Vec3& v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };

    ObjectList firstList, secondList;
    for (const CPPtr<CPGameObject>& object : objects)
        (along(object->GetBounds().centre) > along(mid) ? firstList : secondList).push_back(object);
    if (firstList.empty() || secondList.empty()) return;

    first = new CPLevelBranch();
    second = new CPLevelBranch();
    first->Build(firstList);
    second->Build(secondList);
    first->Split();
    second->Split();
}

void CPLevelBranch::CollectVisible(const CPPerspectiveCamera& camera)
{
    const float lo[3] = {bounds.minimum.x, bounds.minimum.y, bounds.minimum.z};
    const float hi[3] = {bounds.maximum.x, bounds.maximum.y, bounds.maximum.z};
    if (objects.empty() || !camera.IsBoxVisible(lo, hi)) return;
    // Inner nodes hold objects too, but only leaves submit them, so each object is drawn once.
    if (IsLeaf()) {
        SubmitObjects();
        return;
    }
    first->CollectVisible(camera);
    second->CollectVisible(camera);
}

void CPLevelBranch::SubmitObjects()
{
    CPRender* render = g_render;
    if (!render) return;
    CPPtr<CPRenderBlock> block = render->GetRenderBlock();
    if (!block) return;
    for (const CPPtr<CPGameObject>& object : dynamicObjects) block->AddSingleObject(object);
    for (const CPPtr<CPGameObject>& object : staticMeshes) {
        block->AddSingleObject(object);
        if (object->HasShadow()) block->AddSingleObjectWithMaterial(object->GetShadowMaterial(), object);
    }
}

void CPLevelBranch::UpdateActivation(float x, float y, float range)
{
    if (objects.empty()) {
        allAwake = true;
        return;
    }
    const float dx = std::fabs(x - bounds.centre.x), dy = std::fabs(y - bounds.centre.y);
    // With range 160, a box at centre x 0 with half size 20, and the point at x 170: 170 < 180
    // puts it in range, but 170 + 20 is not below 160, so it is not wholly in range.
    const bool inRange = dy < range + bounds.halfSize.y && dx < range + bounds.halfSize.x;
    if (inRange) {
        // Wholly in range and every leaf below awake: nothing can change
        // below, so the walk stops here and costs what is near the point.
        if (allAwake && dy + bounds.halfSize.y < range && dx + bounds.halfSize.x < range) return;
        if (!IsLeaf()) {
            first->UpdateActivation(x, y, range);
            second->UpdateActivation(x, y, range);
            active = true;
            allAwake = first->allAwake && second->allAwake;
            return;
        }
        // A leaf wakes its objects once, on the frame it comes into range. Only objects with
        // collision and physics data get a body.
        allAwake = true;
        if (active) return;
        for (const CPPtr<CPGameObject>& object : objects) {
            CPPtr<CPPhysicData> data = object->GetPhysicData();
            if (object->HasCollision() && data) data->CreateBody();
            object->Activate(200);
        }
        active = true;
        return;
    }
    // An inactive node has nothing awake below it, so out of range it is left alone.
    if (active) PutToSleep();
}

void CPLevelBranch::PutToSleep()
{
    // This is cleared first so that the next UpdateActivation cannot take its early return over
    // sleeping leaves.
    allAwake = false;
    if (!IsLeaf()) {
        first->PutToSleep();
        second->PutToSleep();
        active = false;
        return;
    }
    if (!active) return;
    for (const CPPtr<CPGameObject>& object : objects) {
        if (CPPtr<CPPhysicData> data = object->GetPhysicData()) data->DestroyBody();
        object->Deactivate();
    }
    active = false;
}

void CPLevelBranch::DeactivateObjects()
{
    // This uses only this node's own list. On the root, that is every collected object outside the
    // static meshes, because the root's Build distributes the whole set.
    for (const CPPtr<CPGameObject>& object : dynamicObjects) object->Deactivate();
}

bool CPLevelBranch::CrossRay(RayQuery& query)
{
    if (objects.empty() || !bounds.IntersectSegment(query.origin, query.direction, query.length)) return false;
    if (!IsLeaf()) {
        // Both children are always asked, so every object the segment crosses gets its
        // IntersectRay call on the query.
        const bool hitFirst = first->CrossRay(query);
        const bool hitSecond = second->CrossRay(query);
        return hitFirst || hitSecond;
    }
    bool hit = false;
    for (const CPPtr<CPGameObject>& object : objects)
        if (object->IntersectRay(query)) hit = true;
    return hit;
}

void CPLevelBranch::Collect(const Vector3& centre, float radius, std::list<CPPtr<CPGameObject>>& out, bool skipLand)
{
    if (objects.empty() || !bounds.IntersectSphere(centre, radius)) return;
    if (!IsLeaf()) {
        first->Collect(centre, radius, out, skipLand);
        second->Collect(centre, radius, out, skipLand);
        return;
    }
    for (const CPPtr<CPGameObject>& object : objects) {
        // Objects named "land" are left out of the result.
        if (skipLand && object->GetName() == "land") continue;
        // The leaf tests each object's parts box, which Build merged into the node's bounds so the
        // tests above do not cut it off.
        if (object->GetPartsBox().IntersectSphere(centre, radius)) out.push_back(object);
    }
}

void CPLevelBranch::CollectInSphere(const Vector3& centre, float radius, std::list<CPPtr<CPGameObject>>& out)
{
    Collect(centre, radius, out, false);
}

void CPLevelBranch::CollectInSphereNoLand(const Vector3& centre, float radius,
                                          std::list<CPPtr<CPGameObject>>& out)
{
    Collect(centre, radius, out, true);
}
