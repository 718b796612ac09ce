#pragma once

// Whether the tests (and the game they start) are built with
// AddressSanitizer, which slows them several times over.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXMOOR_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEXMOOR_ASAN 1
#endif

#ifdef VEXMOOR_ASAN
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
