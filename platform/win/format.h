// wsprintfW: the host's formatting of wide texts. As on the host, 'l' means 32 bits,
// %s takes a wide text and the output holds at most 1024 characters.
#pragma once

#include <cstdarg>

#include "com/types.h"

NIMBARA_PLATFORM_API int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
NIMBARA_PLATFORM_API int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args);
