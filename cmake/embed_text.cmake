# Writes OUTPUT, a C++ source that defines the function
#   std::string_view NAMESPACE::FUNCTION()
# returning the bytes of INPUT exactly as they are (every byte as a number,
# so CR, NUL and bytes beyond ASCII stay what they are).  Run as
#   cmake -DINPUT=... -DOUTPUT=... -DHEADER=... -DNAMESPACE=... -DFUNCTION=... -P embed_text.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR length "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# Lines of sixteen bytes.
string(REGEX REPLACE "(('[^']*',){16})" "\\1\n    " bytes "${bytes}")
if(length EQUAL 0)
  set(bytes "'\\0'")
endif()
file(WRITE "${OUTPUT}.new"
"// Generated from ${INPUT} by cmake/embed_text.cmake; do not edit.
#include \"${HEADER}\"

namespace ${NAMESPACE} {

namespace {
constexpr char kBytes[] = {
    ${bytes}};
}  // namespace

std::string_view ${FUNCTION}() { return std::string_view(kBytes, ${length}); }

}  // namespace ${NAMESPACE}
")
# Rewritten only when it changed, so that nothing is compiled again for
# nothing.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
