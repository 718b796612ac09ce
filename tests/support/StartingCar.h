#pragma once

// Data\player.dat of a game just begun: the light gun with two weapon
// places free, contact mines, the first armour, bumper and engine, and the
// super weapon.
inline const char* const kStartingCar =
    "lgun\nnone\nnone\nmine1\narmor1\nbamper1\nengine1\nsuper\n0\nnone\nnone\n0\n0\n0\n";
