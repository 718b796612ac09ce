/*
 * Holds what every weapon object shares: the launch values, a launch sound read from the last
 * record parameter, the turn of the model's -y onto the flight, and lenient readers for record
 * parameters. Init runs once on a prototype; a subclass's Clone hands the sound on with
 * CopyPrototypeFields and copies the model with CopyFrom; Launch then places, turns and sounds
 * each clone.
 */
#include "game/CPWeaponObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/TruncToInt.h"
#include "files/CPTokenizer.h"
#include "platform/math/Matrix.h"
#include "scene/CPModelLoader.h"
#include "scene/CPRenderObject.h"
#include "Sound/CNAudio.h"
#include "Sound/CNSound.h"
#include "Sound/CNSoundCache.h"

// Each object starts with a mesh of its own as its drawable; a subclass may put another in its
// place.
CPWeaponObject::CPWeaponObject(std::string name) : CPGameObject(std::move(name))
{
    ownMesh = new CPRenderObject(this);
    SetDrawable(ownMesh, DrawableMesh);
}

CPWeaponObject::~CPWeaponObject() = default;

bool CPWeaponObject::Init(const std::vector<std::string>& parameters)
{
    // A record without parameters has no sound.
    if (parameters.empty()) return true;
    // The parameter is "name" or "name,mode" and only the mode "2d" counts: "shot,2d" loads "shot"
    // as a 2D sound, while "shot" or "shot,3d" loads one that Launch places in the world.
    soundName = parameters.back();
    std::string mode;
    CPTokenizer parts(soundName, ",", true);
    std::string part;
    std::string first;
    if (parts.NextToken(part)) first = part;
    if (parts.NextToken(part)) mode = part;
    soundName = first;
    // A missing sound still returns true, so the subclasses alone decide whether a record runs.
    if (soundName == "none" || soundName.empty()) return true;
    if (!g_soundCache) return true;
    if (mode == "2d") {
        is2d = true;
        launchSound = g_soundCache->GetSound(soundName, false, false);
    } else {
        is2d = false;
        launchSound = g_soundCache->GetSound(soundName, true, false);
    }
    return true;
}

void CPWeaponObject::CopyModel(const std::string& fileName)
{
    if (!g_modelLoader) return;
    CPPtr<CPGameObject> model;
    g_modelLoader->LoadModel(model, fileName, 20);
    if (model) CopyFrom(model);
}

void CPWeaponObject::CopyFrom(CPPtr<CPGameObject> source)
{
    // The name is saved and put back, so the source's name never replaces this object's own.
    const std::string name = m_name;
    CPGameObject::CopyFrom(std::move(source));
    m_name = name;
}

void CPWeaponObject::BuildQuad(CPRenderObject& mesh, const float coordinates[4][2])
{
    std::vector<CPVertex>& vertices = mesh.GetLocalVertices();
    // assign drops any earlier vertices, so a second call rebuilds the quad instead of adding to
    // it.
    vertices.assign(4, CPVertex{});
    for (std::size_t i = 0; i < 4; ++i) {
        vertices[i].diffuse = 0xffffffffu;
        vertices[i].specular = 0xffffffffu;
        vertices[i].tu = coordinates[i][0];
        vertices[i].tv = coordinates[i][1];
    }
    // Two triangles, 0-1-2 and 0-2-3, sharing the 0-2 diagonal.
    mesh.GetIndices() = {0, 1, 2, 0, 2, 3};
    mesh.ResetWorldVertices();
}

bool CPWeaponObject::TurnOnto(const Vector3& d, plat::Quaternion& rotation)
{
    // A zero, NaN or infinite length gives no rotation.
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(length > 1e-12f) || !std::isfinite(length)) return false;
    const plat::Vec3 n{d.x / length, d.y / length, d.z / length};
    // The cosine between -y and n is -n.y, clamped against rounding so acos stays defined; the
    // axis is the negated cross product of -y and n, hence the negated angle. For n = (1, 0, 0):
    // angle π/2 about (0, 0, -1).
    const float cosine = std::clamp(-n.y, -1.0f, 1.0f);
    const plat::Vec3 axis{n.z, 0, -n.x};
    if (axis.x * axis.x + axis.z * axis.z < 1e-12f) {
        // Along the y axis: -y onto -y is no turn, onto +y a half turn
        // about x.
        rotation = n.y < 0 ? plat::QuaternionIdentity() : plat::QuaternionRotationAxis({1, 0, 0}, -std::acos(-1.0f));
        return true;
    }
    rotation = plat::QuaternionRotationAxis(plat::Vec3Normalize(axis), -std::acos(cosine));
    return true;
}

void CPWeaponObject::Launch(const Vector3* position, const Vector3* newDirection, float newDamageOverride,
                            CPPtr<CPGameObject> owner, const float* speedReference, bool newHoming)
{
    (void)owner;
    (void)speedReference;
    // A null position or direction keeps the earlier value.
    damageOverride = newDamageOverride;
    if (position) startPoint = *position;
    if (newDirection) direction = *newDirection;
    homing = newHoming;

    plat::Quaternion turn;
    // A zero direction leaves the rotation and the physics body as they were.
    if (TurnOnto(direction, turn)) {
        m_rotation = turn;
        m_boundsValid = false;
        m_dirty = true;
        if (m_physicData) m_physicData->SetBodyRotation(turn);
    }

    if (launchSound) {
        // Only a positional sound is moved to the start point, with zero velocity.
        if (!is2d) {
            if (CNAudio* audio = GetAudio()) audio->SetSoundPosition(launchSound, startPoint, {0, 0, 0});
        }
        // Stop and Rewind first, so a sound still playing from an earlier launch restarts from its
        // beginning.
        launchSound->Stop();
        launchSound->Rewind();
        launchSound->Play(0, 0);
    }
}

void CPWeaponObject::CopyPrototypeFields(CPPtr<CPWeaponObject> target)
{
    if (!target) return;
    // The same sound object goes to every clone of the record.
    target->launchSound = launchSound;
    target->is2d = is2d;
}

std::string CPWeaponObject::Param(const std::vector<std::string>& parameters, std::size_t index)
{
    return index < parameters.size() ? parameters[index] : std::string();
}

float CPWeaponObject::ParamFloat(const std::vector<std::string>& parameters, std::size_t index)
{
    // A short list gives 0.
    if (index >= parameters.size()) return 0;
    // "nan", "inf" and numbers beyond a float's range are no number a
    // record can use.
    const float value = static_cast<float>(std::strtod(parameters[index].c_str(), nullptr));
    // "2.5x" gives 2.5 and "abc" gives 0.
    return std::isfinite(value) ? value : 0.0f;
}

std::int32_t CPWeaponObject::ParamInt(const std::vector<std::string>& parameters, std::size_t index)
{
    if (index >= parameters.size()) return 0;
    // Read in base 10, so "12abc" gives 12 and "0x10" gives 0.
    return SaturateToInt(std::strtoll(parameters[index].c_str(), nullptr, 10));
}
