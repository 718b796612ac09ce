#pragma once
#include "game/CPGameObject.h"

// The player's vehicle. For now only its game-object part: the level places
// it and every query measures against it.
class CPPlayer : public CPGameObject {
public:
    CPPlayer() : CPGameObject("PLAYER") {}
};
