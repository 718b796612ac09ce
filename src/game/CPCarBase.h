#pragma once
#include "core/CPManagedObject.h"

// The abstract base of car models.
class CPCarBase : public CPManagedObject {
};
