// The system's ANSI code page, which decides the encoding a book is written
// in when none is asked for (text_encoding.h: default_text_encoding).  The
// one system call of it lives in code_page_posix.cc and code_page_windows.cc.
#ifndef TALVEN_TOOLS_RECORDS_CODE_PAGE_H_
#define TALVEN_TOOLS_RECORDS_CODE_PAGE_H_

#include <cstdint>

namespace talven::tools {

// The number of the system's ANSI code page, as Windows's GetACP gives it
// (1252 on Western systems, 65001 where the system's text is UTF-8); 0 on
// a system that has none, where text is UTF-8.
uint32_t host_ansi_code_page();

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_RECORDS_CODE_PAGE_H_
