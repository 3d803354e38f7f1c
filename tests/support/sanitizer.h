#pragma once

// YARV_UNDER_ADDRESS_SANITIZER is defined in a build with the address sanitizer, whose allocator reserves and
// maps memory in its own way: tests of address space and arenas skip themselves there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YARV_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
