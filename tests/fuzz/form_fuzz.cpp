// Fuzz target: the form-text parser alone. Any text either parses or raises EReadError;
// nothing else may leave the parser, and every line number it records lies in the text.
#include "platform/core/Exception.h"
#include "platform/streaming/FormParser.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace ximage3;

namespace {

int lastLine = 1;

void CheckLine(int line, const char* what) {
    if (line < 1 || line > lastLine) {
        std::fprintf(stderr, "%s at line %d, but the text has %d lines\n", what, line, lastLine);
        std::abort();
    }
}

void CheckObject(const FormObject& object) {
    CheckLine(object.Line, "object");
    if (object.ClassName.empty()) {
        std::fprintf(stderr, "object without a class name\n");
        std::abort();
    }
    for (const FormProperty& p : object.Properties) {
        CheckLine(p.Line, "property");
        if (p.Line < object.Line) {
            std::fprintf(stderr, "property %s before its object\n", p.Name.c_str());
            std::abort();
        }
    }
    for (const FormObject& child : object.Children) CheckObject(child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A line ends at "\n", "\r\n" or a lone "\r": the most either count can give.
    lastLine = 1 + static_cast<int>(std::max(std::count(text.begin(), text.end(), '\n'),
                                             std::count(text.begin(), text.end(), '\r')));
    try {
        CheckObject(ParseFormText(text));
    } catch (const EReadError&) {
        // The one way to report a text that is not a form.
    }
    return 0;
}
