#pragma once
#include <numbers>

// π in the game's float: every spelling of it in the code (3.14159265f,
// 6.2831853f for 2π ...) rounds to these same two values.
namespace plat {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2 * kPi;

}  // namespace plat
