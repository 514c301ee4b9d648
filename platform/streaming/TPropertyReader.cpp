/*
 * Converts one parsed property value to the type a setter asks for. Each getter checks the kind
 * first and throws ValueError on a mismatch; the form reader catches it and turns it into an
 * EReadError with the place. Names of colours and methods are looked up here, in the table below
 * and in the form's binding.
 */
#include "platform/streaming/TPropertyReader.h"

#include "platform/streaming/FormBinding.h"

#include <climits>

namespace ximage3 {

namespace {

struct ColorName {
    std::string_view Name;
    TColor Value;
};

// Matched by exact case in Color; a name not listed is an error.
constexpr ColorName colorNames[] = {
    {"clBlack", clBlack},
    {"clWhite", clWhite},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clBlue", clBlue},
    {"clNone", clNone},
    {"clBtnFace", clBtnFace},
    {"clWindowText", clWindowText},
    {"clWindow", clWindow},
    {"clMaroon", RGB(128, 0, 0)},
    {"clGreen", RGB(0, 128, 0)},
    {"clNavy", RGB(0, 0, 128)},
    {"clGray", RGB(128, 128, 128)},
    {"clSilver", RGB(192, 192, 192)},
    {"clYellow", RGB(255, 255, 0)},
    {"clFuchsia", RGB(255, 0, 255)},
    {"clAqua", RGB(0, 255, 255)},
};

} // namespace

void TPropertyReader::WrongKind(const char* expected) const {
    throw ValueError{std::string(expected) + " expected for " + Name() + ", found " +
                     FormValueKindName(Value().Type)};
}

void TPropertyReader::Unknown(const std::string& name) const {
    throw ValueError{"invalid value " + name + " for " + Name()};
}

int TPropertyReader::Integer() const {
    if (Value().Type != FormValue::Integer) WrongKind("integer");
    // The parser keeps 64 bits, so this is where size matters: $FFFFFFFF is 4294967295 and is
    // refused where int has 32 bits, while -$1 passes as -1.
    if (Value().Int < INT_MIN || Value().Int > INT_MAX)
        throw ValueError{"integer out of range for " + Name()};
    return static_cast<int>(Value().Int);
}

const std::string& TPropertyReader::String() const {
    if (Value().Type != FormValue::String) WrongKind("string");
    return Value().Text;
}

const std::string& TPropertyReader::Identifier() const {
    if (Value().Type != FormValue::Identifier) WrongKind("identifier");
    return Value().Text;
}

bool TPropertyReader::Boolean() const {
    // Enum would check the kind as well, but its message would say "identifier"; this one tells
    // which words fit. Case counts: "true" is invalid.
    if (Value().Type != FormValue::Identifier) WrongKind("True or False");
    return Enum<bool>({{"True", true}, {"False", false}});
}

const std::vector<std::string>& TPropertyReader::Names() const {
    if (Value().Type != FormValue::Set) WrongKind("set");
    return Value().Names;
}

TColor TPropertyReader::Color() const {
    if (Value().Type == FormValue::Integer) return static_cast<TColor>(Value().Int);
    if (Value().Type != FormValue::Identifier) WrongKind("colour");
    for (const ColorName& c : colorNames)
        if (c.Name == Value().Text) return c.Value;
    // Unknown never returns, so no return statement has to follow.
    Unknown(Value().Text);
}

TNotifyEvent TPropertyReader::Method() const {
    const std::string& name = Identifier();
    const TFormBinding::MethodEntry* method = binding_.FindMethod(name);
    if (!method) throw ValueError{"method " + name + " not found in " + binding_.ClassName()};
    // The handler holds a plain pointer to the form, so it must not be called after the form is
    // gone.
    return method->Bind(form_);
}

} // namespace ximage3
