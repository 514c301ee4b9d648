/*
 * Builds a form's components from its resource, in a single walk down the parsed tree. ReadForm
 * finds and parses the registered text, then a Reader sets the form's own properties and goes
 * through the nested objects depth first. Each component is created, named, stored in its field,
 * given its parent and then its properties, before the objects inside it. Loaded calls wait until
 * the whole tree has been read. The first fault ends the reading with an EReadError that tells the
 * form class, line and object.
 */
#include "platform/streaming/FormReader.h"

#include "platform/core/Exception.h"
#include "platform/core/TComponent.h"
#include "platform/streaming/FormBinding.h"
#include "platform/streaming/FormResources.h"

#include <optional>

namespace ximage3 {

namespace {

// Serves a single reading of one form, as loaded_ is filled during the walk and not cleared.
class Reader {
public:
    Reader(TComponent* form, const TFormBinding& binding) : form_(form), binding_(binding) {}

    void Read(TStreamable* formProperties, const FormObject& root) {
        if (root.ClassName != binding_.ClassName())
            Fail(root, root,
                 "the resource describes " + root.ClassName + ", not " + binding_.ClassName());
        if (!root.Name.empty()) form_->SetName(root.Name);
        // The form's own properties are set before any child exists, so their setters can't find
        // the components yet.
        ReadProperties(formProperties, root);
        for (const FormObject& child : root.Children) ReadChild(form_, child);
        // A separate pass, so that in Loaded a component can count on the others being there. The
        // order is that of the text, containers before their contents, with the form last.
        for (TStreamable* s : loaded_) s->Loaded();
        if (formProperties) formProperties->Loaded();
    }

private:
    [[noreturn]] void Fail(const FormObject& object, int line, const std::string& what) const {
        std::string where = "Form resource of " + binding_.ClassName() + ", line " +
                            std::to_string(line) + ", object " +
                            (object.Name.empty() ? object.ClassName : object.Name);
        throw EReadError(where + ": " + what);
    }
    [[noreturn]] void Fail(const FormObject& object, const FormObject& at,
                           const std::string& what) const {
        Fail(object, at.Line, what);
    }

    void ReadProperties(TStreamable* target, const FormObject& object) {
        for (const FormProperty& p : object.Properties) {
            TPropertyReader reader(p, form_, binding_);
            bool known = false;
            try {
                // A null target knows no properties. A component that is not a TStreamable is
                // therefore accepted only when its object lists none.
                known = target && target->ReadProperty(reader);
            } catch (const TPropertyReader::ValueError& e) {
                Fail(object, p.Line, e.What);
            }
            if (!known) Fail(object, p.Line, "unknown property " + p.Name);
        }
    }

    // The checks on name, class, duplicate and field all come before Create, so an object that
    // fails them adds no component to the form.
    void ReadChild(TComponent* container, const FormObject& object) {
        if (object.Name.empty()) Fail(object, object, "a nested object needs a name");
        const TComponentClass* cls = FindComponentClass(object.ClassName);
        if (!cls) Fail(object, object, "class " + object.ClassName + " not found");
        if (form_->FindComponent(object.Name))
            Fail(object, object, "a component named " + object.Name + " already exists");
        const TFormBinding::FieldEntry* field = binding_.FindField(object.Name);
        if (!field)
            Fail(object, object, "field " + object.Name + " not found in " + binding_.ClassName());

        TComponent* component = cls->Create(form_);
        component->SetName(object.Name);
        // Assign goes by dynamic type: a component of a class derived from the field's class fits
        // too.
        if (!field->Assign(form_, component)) {
            const TComponentClass* fieldClass = FindComponentClass(*field->Type);
            Fail(object, object,
                 "field " + object.Name + " is of class " +
                     (fieldClass ? fieldClass->Name : std::string(field->Type->name())) +
                     ", which " + object.ClassName + " is not");
        }
        // Done before the properties are read, so their setters already see the parent.
        component->SetParentComponent(container);
        auto* streamable = dynamic_cast<TStreamable*>(component);
        ReadProperties(streamable, object);
        // Added before the children are read, which puts a container ahead of its contents in the
        // Loaded pass.
        if (streamable) loaded_.push_back(streamable);
        for (const FormObject& child : object.Children) ReadChild(component, child);
    }

    TComponent* form_;
    const TFormBinding& binding_;
    std::vector<TStreamable*> loaded_;
};

} // namespace

void ReadForm(TComponent* form, TStreamable* formProperties, const TFormBinding& binding,
              const FormObject& root) {
    Reader(form, binding).Read(formProperties, root);
}

void ReadForm(TComponent* form, TStreamable* formProperties, const TFormBinding& binding) {
    std::optional<std::string_view> text = FindFormResource(binding.ClassName());
    if (!text) throw EReadError("No form resource for class " + binding.ClassName());
    // Only the parsing is inside the try block. Faults from the ReadForm call below already begin
    // with the resource's name and would otherwise get it twice.
    FormObject root;
    try {
        root = ParseFormText(*text);
    } catch (const EReadError& e) {
        throw EReadError("Form resource of " + binding.ClassName() + ", " + e.Message);
    }
    ReadForm(form, formProperties, binding, root);
}

} // namespace ximage3
