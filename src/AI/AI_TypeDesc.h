#pragma once
#include <cstdint>
#include <string>

#include "AI/AI_AttackDesc.h"
#include "AI/Vector3.h"
#include "core/CPStringMap.h"

// One enemy kind as Data\ai.dat and its Data\Ai description give it. A field
// the line does not reach stays as below: 0, texts empty, one melee attack.
struct AI_TypeDesc {
    AI_TypeDesc() = default;
    AI_TypeDesc(const AI_TypeDesc&) = delete;
    AI_TypeDesc& operator=(const AI_TypeDesc&) = delete;

    // Every field, the sound map replacing this one's.
    void CopyFrom(const AI_TypeDesc& from)
    {
        health = from.health;
        sightRange = from.sightRange;
        fireRange = from.fireRange;
        minDistance = from.minDistance;
        canFire = from.canFire;
        melee = from.melee;
        weaponWord = from.weaponWord;
        meleeCount = from.meleeCount;
        groundHeight = from.groundHeight;
        maxSpeed = from.maxSpeed;
        rightingStrength = from.rightingStrength;
        splashWord = from.splashWord;
        reward = from.reward;
        baseDirection = from.baseDirection;
        meleeAttack1 = from.meleeAttack1;
        meleeAttack2 = from.meleeAttack2;
        fireAttack = from.fireAttack;
        animationSounds.Clear();
        from.animationSounds.ForEach(
            [this](const std::string& key, const std::string& value) { animationSounds[key] = value; });
        animationSpeed = from.animationSpeed;
    }

    float health = 0;
    float sightRange = 0;
    float fireRange = 0;
    float minDistance = 0;
    bool canFire = false;
    bool melee = false;
    std::string weaponWord;
    // 1 or 2: the number of melee attacks to choose from.
    std::int32_t meleeCount = 1;
    float groundHeight = 0;
    float maxSpeed = 0;
    float rightingStrength = 0;
    std::string splashWord;
    std::int32_t reward = 0;
    Vector3 baseDirection{0, 0, 0};
    AI_AttackDesc meleeAttack1;
    AI_AttackDesc meleeAttack2;
    AI_AttackDesc fireAttack;
    // Sound name by animation name.
    CPStringMap<std::string> animationSounds{100};
    float animationSpeed = 0;
};
