/*
 * Asks Windows for the code page anew at each call.
 */
#include "records/code_page.h"

#include <windows.h>

namespace talven::tools {

// UINT has 32 bits, so the cast loses nothing.
uint32_t host_ansi_code_page() { return static_cast<uint32_t>(GetACP()); }

}  // namespace talven::tools
