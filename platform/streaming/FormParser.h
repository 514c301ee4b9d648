// The text form of a form resource: a tree of objects with their properties, as written
// by a form designer.
//
//   object Form1: TForm1
//     Caption = 'Bitmap Rotation Demo'
//     Font.Height = -11
//     BorderIcons = [biSystemMenu, biMinimize]
//     OnCreate = FormCreate
//     object Button1: TButton
//       Caption = '&Rotate Image'
//     end
//   end
//
// Values: integers (decimal, or hexadecimal after '$'), floats, strings ('...' with ''
// for a quote, #nn for a character code, pieces joined by juxtaposition or '+'),
// identifiers (True, False, enum names, method names), sets [a, b], lists (a b) and
// binary data {0A1B}. Collections (<...>) are not supported and are reported.
#pragma once

#include "platform/core/Api.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ximage3 {

// The value of a property in form text, of one of its kinds.
struct XIMAGE3_API FormValue {
    // The kinds of value.
    enum Kind {
        Integer,    // 12, $0C
        Float,      // 1.5
        String,     // 'text'
        Identifier, // True, poDesigned, FormCreate
        Set,        // [biSystemMenu, biMinimize]
        List,       // (a b)
        Binary      // {0A1B}
    };

    Kind Type = Integer;            // which of the fields below holds the value
    std::int64_t Int = 0;           // the value of an Integer
    double Real = 0;                // the value of a Float
    std::string Text;               // String (UTF-8), Identifier, Binary (the bytes)
    std::vector<std::string> Names; // Set: the identifiers in order
    std::vector<FormValue> Items;   // List
};

// Name of a value's kind for messages: "integer", "string", ...
XIMAGE3_API const char* FormValueKindName(FormValue::Kind kind);

// A property assignment of form text, "Name = Value", with the line it starts on.
struct XIMAGE3_API FormProperty {
    std::string Name; // may be dotted: "Font.Height"
    FormValue Value;  // what is assigned
    int Line = 0;     // 1 for the text's first line
};

// An object of form text: its name, class, properties and the objects inside it.
struct XIMAGE3_API FormObject {
    std::string Name;                     // empty when the resource gives none
    std::string ClassName;                // "TButton"
    int Line = 0;                         // of the "object" line, 1 for the text's first
    std::vector<FormProperty> Properties; // in the order of the text
    std::vector<FormObject> Children;     // the objects inside it, in the order of the text
};

// Parses one top-level object. Raises EReadError("line N: what was wrong").
XIMAGE3_API FormObject ParseFormText(std::string_view text);

} // namespace ximage3
