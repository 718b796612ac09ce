/*
 * Hands a fire point and object to the level's player, if any.
 */
#include "game/CPLevel.h"

void CPLevel::SetPlayerWeaponPos(const Vector3& point, CPPtr<CPGameObject> object)
{
    if (player) player->Fire(point, std::move(object));
}
