#pragma once
// Test support: whether the build runs under AddressSanitizer (GCC says so by a macro, clang
// by a feature test), for the tests whose limits differ there.
namespace nw::test {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NW_TEST_ASAN_FEATURE 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(NW_TEST_ASAN_FEATURE)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace nw::test
