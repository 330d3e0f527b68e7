// <windows.h> as the platform seam includes it: without the min/max macros
// that break std::min, and without the rarely used parts.
#ifndef VELKOR_HOST_PLATFORM_WINDOWS_API_H
#define VELKOR_HOST_PLATFORM_WINDOWS_API_H

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#endif
