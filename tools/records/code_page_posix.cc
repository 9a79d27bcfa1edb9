#include "records/code_page.h"

namespace talven::tools {

// Linux and the other POSIX systems have no code pages: their terminals,
// and the host programs on them, read UTF-8.
uint32_t host_ansi_code_page() { return 0; }

}  // namespace talven::tools
