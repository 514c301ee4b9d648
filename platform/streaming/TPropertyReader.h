// Properties of components as a form resource sets them: the interface a component
// implements (TStreamable), the view of one property it is given (TPropertyReader), and the
// table of setters a class looks properties up in (PropertyTable).
#pragma once

#include "platform/core/Api.h"
#include "platform/core/Events.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/streaming/FormParser.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ximage3 {

class TComponent;
class TFormBinding;
class TPropertyReader;

// A component whose properties a form resource can set.
class XIMAGE3_API TStreamable {
public:
    // Sets the property that the reader holds; false when the class has no such property.
    // A value of the wrong kind raises EReadError (see TPropertyReader).
    virtual bool ReadProperty(const TPropertyReader& reader) = 0;
    // Called once every component of the resource has been read.
    virtual void Loaded() {}

protected:
    ~TStreamable() = default;
};

// One property of the resource, as its component's ReadProperty sees it.
class XIMAGE3_API TPropertyReader {
public:
    // The reader of `property` of a component of `form`, whose `binding` names its methods.
    // It refers to all three, which must outlive it.
    TPropertyReader(const FormProperty& property, TComponent* form, const TFormBinding& binding)
        : property_(property), form_(form), binding_(binding) {}

    // The property's name, dotted for a nested one ("Font.Height"), and its value as parsed.
    const std::string& Name() const { return property_.Name; }
    const FormValue& Value() const { return property_.Value; }

    // The value as the kind asked for; another kind raises EReadError.
    int Integer() const;
    const std::string& String() const;
    bool Boolean() const;
    const std::string& Identifier() const;
    const std::vector<std::string>& Names() const; // a set's elements
    // An integer, or a colour name (clBtnFace, clBlack, ...).
    TColor Color() const;
    // The form's published method that the identifier names.
    TNotifyEvent Method() const;

    // An identifier from the table.
    template <class E>
    E Enum(std::initializer_list<std::pair<std::string_view, E>> names) const {
        const std::string& id = Identifier();
        for (const auto& [name, value] : names)
            if (name == id) return value;
        Unknown(id);
    }
    // A set whose elements come from the table of bits.
    template <class S>
    S SetOf(std::initializer_list<std::pair<std::string_view, S>> names) const {
        S bits{};
        for (const std::string& element : Names()) {
            bool found = false;
            for (const auto& [name, bit] : names)
                if (name == element) {
                    bits = static_cast<S>(bits | bit);
                    found = true;
                }
            if (!found) Unknown(element);
        }
        return bits;
    }

    // Raised for a value of the wrong kind or out of range; the form reader adds where it
    // happened and raises EReadError.
    struct ValueError {
        std::string What; // what is wrong with the value
    };

private:
    [[noreturn]] void WrongKind(const char* expected) const;
    [[noreturn]] void Unknown(const std::string& name) const;

    const FormProperty& property_;
    TComponent* form_;
    const TFormBinding& binding_;
};

// A class's table of properties: name and setter. ReadProperty of a class looks in its
// own table and then in its base class's.
template <class T>
class PropertyTable {
public:
    // Sets the reader's property on the object.
    using Setter = void (*)(T& object, const TPropertyReader& reader);

    // A table of property names and their setters; the names must outlive the table.
    PropertyTable(std::initializer_list<std::pair<std::string_view, Setter>> entries)
        : entries_(entries) {}

    // Runs the setter of the reader's property (exact name) and returns true; false when the
    // table has no such property.
    bool Apply(T& object, const TPropertyReader& reader) const {
        for (const auto& [name, setter] : entries_)
            if (name == reader.Name()) {
                setter(object, reader);
                return true;
            }
        return false;
    }

private:
    std::vector<std::pair<std::string_view, Setter>> entries_;
};

} // namespace ximage3
