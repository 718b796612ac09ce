#pragma once
#include <cstdint>
#include <string>

#include "core/CPPtr.h"
#include "scene/ModelDescription.h"

class CPGameObject;

// Applies a model section to the object just built for its node or sprite:
// materials, flags, damage values, damaged look, script, vertex effects, or
// else the baking of a motionless mesh part into the static buffers named
// bufferName (which must tell apart every node of every mesh).
void ApplySection(CPPtr<CPGameObject> object, SectionKeys& section, std::int32_t materialTypeBase,
                  const std::string& bufferName);
