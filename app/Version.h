// The program's version as the build gives it.
#pragma once

#ifndef MOKURENP_VERSION_MAJOR
#error "the build defines MOKURENP_VERSION_MAJOR, MOKURENP_VERSION_MINOR and MOKURENP_BUILD"
#endif

namespace Version {
inline constexpr unsigned kMajor = MOKURENP_VERSION_MAJOR;
inline constexpr unsigned kMinor = MOKURENP_VERSION_MINOR;
inline constexpr unsigned kBuild = MOKURENP_BUILD;
} // namespace Version
