// The published members of a form class: the fields that the form reader sets to the
// components it creates, and the methods that event properties may name.
//
// A form class declares them once, in its source file:
//
//   static const TFormBinding binding = FormBinding<TForm1>("TForm1")
//       .Field("xmg", &TForm1::xmg)
//       .Field("Button1", &TForm1::Button1)
//       .Method("FormCreate", &TForm1::FormCreate)
//       .Method("Button1Click", &TForm1::Button1Click);
//
// and its owner-only constructor calls ReadFormResource(binding). The class name is the
// one the resource is registered under (add_form_resource) and the class of its root object.
#pragma once

#include "platform/core/Api.h"
#include "platform/core/Events.h"
#include "platform/core/TComponent.h"

#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace ximage3 {

// What the form reader may set on a form class: its fields that hold components and its
// methods that handle events, each by the name the form resource uses.
class XIMAGE3_API TFormBinding {
public:
    // A field of the form that holds a component.
    struct FieldEntry {
        std::string Name;           // the name of the field's component in the resource
        const std::type_info* Type; // the component class the field points to
        // Stores the component in the form's field; false when its class does not fit.
        std::function<bool(TComponent* form, TComponent* component)> Assign;
    };
    // A method of the form that handles an event.
    struct MethodEntry {
        std::string Name; // the name event properties use for the method
        // The method bound to a form instance.
        std::function<TNotifyEvent(TComponent* form)> Bind;
    };

    // A binding of the form class `className`, with no fields and no methods.
    explicit TFormBinding(std::string className) : className_(std::move(className)) {}

    // The form class's name, under which its resource is registered.
    const std::string& ClassName() const { return className_; }
    // The field or method of that name (exact case); null when there is none.
    const FieldEntry* FindField(std::string_view name) const;
    const MethodEntry* FindMethod(std::string_view name) const;

protected:
    std::string className_;            // the form class's name
    std::vector<FieldEntry> fields_;   // in the order they were added
    std::vector<MethodEntry> methods_; // in the order they were added
};

// The binding of the form class TFormClass, built by chained calls (see the top of this file).
template <class TFormClass>
class FormBinding : public TFormBinding {
public:
    // A binding of TFormClass under `className`, with no fields and no methods yet.
    explicit FormBinding(std::string className) : TFormBinding(std::move(className)) {}

    // Adds the field `member`, a pointer to a component of class T, under `name`: the form
    // reader stores there the component of that name, when it is a T. Returns this binding.
    template <class T>
    FormBinding& Field(std::string name, T* TFormClass::*member) {
        static_assert(std::is_base_of_v<TComponent, T>, "a published field points to a component");
        fields_.push_back({std::move(name), &typeid(T), [member](TComponent* form, TComponent* c) {
                               T* typed = dynamic_cast<T*>(c);
                               if (!typed) return false;
                               static_cast<TFormClass*>(form)->*member = typed;
                               return true;
                           }});
        return *this;
    }

    // Adds the event handler `method` under `name`, for event properties that name it.
    // Returns this binding.
    FormBinding& Method(std::string name, void (TFormClass::*method)(TObject*)) {
        methods_.push_back({std::move(name), [method](TComponent* form) -> TNotifyEvent {
                                auto* typed = static_cast<TFormClass*>(form);
                                return
                                    [typed, method](TObject* sender) { (typed->*method)(sender); };
                            }});
        return *this;
    }
};

} // namespace ximage3
