# Writes a C++ source that defines a file's bytes as an array, for data built into a program:
#   cmake -DINPUT=file -DOUTPUT=source.cc -DNAMESPACE=ns -DNAME=kBytes -P embed-bytes.cmake
# defines `const unsigned char NAME[]` and `const std::size_t NAMESize` in NAMESPACE.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp "// Made from ${INPUT} by cmake/embed-bytes.cmake.\n#include <cstddef>\n\n"
  "namespace ${NAMESPACE} {\n\nextern const unsigned char ${NAME}[];\n"
  "extern const std::size_t ${NAME}Size;\n"
  "const unsigned char ${NAME}[] = {\n${bytes}\n};\nconst std::size_t ${NAME}Size = ${size};\n\n}\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
