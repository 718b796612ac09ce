#include "platform/graphics/ShaderProgram.h"

namespace plat {

// The device keeps the OpenGL programs built from these sources.
void ShaderProgram::FreeObjects() {}

}  // namespace plat
