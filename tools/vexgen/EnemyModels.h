#pragma once
#include <string>

// The enemies of the demo, one animated mesh file per animation of each:
// the walker ("run", "fire", "melee1", "melee2", "death1", "death2"), the
// scavenger and the small tank ("run", "fire", "death1", "death2"), their
// textures, and the enemies' sounds. Each model's root is an invisible node
// that carries the physics body, the ray boxes and the animations' report
// frames; the visible model is its child, which the AI turns to the
// heading. Each faces −y, its feet at minus its kind's ground height. The
// .rdf descriptions are text under data/Meshes.
bool WriteEnemyModels(const std::string& dataFolder);
