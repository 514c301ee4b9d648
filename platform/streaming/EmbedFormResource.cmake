# Writes OUTPUT, a C++ source that registers the bytes of INPUT as the form resource of
# CLASS_NAME. Run by add_form_resource at build time.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${INPUT} by add_form_resource; do not edit.
#include \"platform/streaming/FormResources.h\"

namespace {

const unsigned char text[] = {
    ${bytes}0x00};

const ximage3::FormResourceRegistrar registrar(\"${CLASS_NAME}\", std::string_view(reinterpret_cast<const char*>(text), ${size}));

} // namespace
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
