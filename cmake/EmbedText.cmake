# cmake -DIN=file.txt -DOUT=file.cpp -DNAME=Symbol -P EmbedText.cmake
# Writes a source that defines `const std::string_view Symbol` holding the bytes of IN exactly.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# Forty bytes a line keep the generated file readable in a diff or a debugger.
string(REGEX REPLACE "(('[^']*',){40})" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUT}.tmp"
  "// Generated from ${IN}; do not edit.\n"
  "#include <string_view>\n"
  "extern const std::string_view ${NAME};\n"
  "namespace {\n"
  "const char Bytes[] = {\n  ${bytes}'\\0'};\n"
  "}\n"
  "const std::string_view ${NAME}(Bytes, ${size});\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
