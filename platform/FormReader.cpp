/*
 * Builds a form's components from its text resource. Resource texts are registered under a class
 * name; reading a form looks its text up, parses it into a tree of objects and hands that to a
 * Reader, which sets the form's own properties and then creates, names, binds and parents each
 * nested object, depth first. Property values are drawn through TPropertyReader, whose errors
 * carry no position; the Reader adds the line and object and raises EReadError. Loaded is called
 * only once the whole tree has been read.
 */
#include "platform/FormReader.h"

#include "platform/Exception.h"
#include "platform/FormBinding.h"
#include "platform/FormResources.h"
#include "platform/TButton.h"
#include "platform/TControl.h"
#include "platform/TImage.h"

#include <climits>
#include <map>
#include <mutex>

// ---- Published members ----

const TFormBinding::FieldEntry* TFormBinding::FindField(std::string_view name) const {
    // A linear search, so the first of two entries with the same name wins. The pointer leads into
    // the binding's own list; null means the name is not published.
    for (const FieldEntry& f : fields_)
        if (f.Name == name) return &f;
    return nullptr;
}

const TFormBinding::MethodEntry* TFormBinding::FindMethod(std::string_view name) const {
    for (const MethodEntry& m : methods_)
        if (m.Name == name) return &m;
    return nullptr;
}

// ---- Compiled-in resources ----

namespace {

struct ResourceTable {
    std::mutex lock;
    // The transparent comparator lets find take a string_view without building a std::string for
    // it.
    std::map<std::string, std::string, std::less<>> texts;
};

ResourceTable& Resources() {
    // Constructed on first use, so registrations run by static initialisers of other source files
    // find it ready whatever their order.
    static ResourceTable table;
    return table;
}

} // namespace

void RegisterFormResource(std::string className, std::string_view text) {
    ResourceTable& t = Resources();
    std::lock_guard guard(t.lock);
    // A second registration under the same class name replaces the first text.
    t.texts[std::move(className)] = std::string(text);
}

std::optional<std::string_view> FindFormResource(std::string_view className) {
    ResourceTable& t = Resources();
    std::lock_guard guard(t.lock);
    auto it = t.texts.find(className);
    if (it == t.texts.end()) return std::nullopt;
    // The view outlives the lock: it points into the stored string, which stays put while other
    // classes are added but must not be registered anew while the view is in use.
    return std::string_view(it->second);
}

// ---- Property values ----

namespace {

// Raised by TPropertyReader; the reader adds where it happened.
struct ValueError {
    std::string What;
};

struct ColorName {
    std::string_view Name;
    TColor Value;
};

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

// Always throws; callers count on that and read the value straight after the check.
void TPropertyReader::WrongKind(const char* expected) const {
    throw ValueError{std::string(expected) + " expected for " + Name() + ", found " +
                     FormValueKindName(Value().Type)};
}

void TPropertyReader::Unknown(const std::string& name) const {
    throw ValueError{"invalid value " + name + " for " + Name()};
}

int TPropertyReader::Integer() const {
    if (Value().Type != FormValue::Integer) WrongKind("integer");
    // Checked before the cast, so that 2147483648 is reported and not wrapped to a negative
    // number.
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
    // Reached when no table entry has exactly this spelling, case included; Unknown throws, so no
    // return value is needed.
    Unknown(Value().Text);
}

TNotifyEvent TPropertyReader::Method() const {
    const std::string& name = Identifier();
    const TFormBinding::MethodEntry* method = binding_.FindMethod(name);
    if (!method) throw ValueError{"method " + name + " not found in " + binding_.ClassName()};
    // Bound to the form, not to the component whose property is being read: a button's event calls
    // the form's method.
    return method->Bind(form_);
}

// ---- Reading ----

namespace {

void RegisterStandardClasses() {
    static std::once_flag once;
    // Runs once even when several threads read forms; ReadChild can find these classes only after
    // it.
    std::call_once(once, [] {
        RegisterClass<TButton>("TButton");
        RegisterClass<TImage>("TImage");
    });
}

// Serves one Read: loaded_ is never emptied, so a second Read would call Loaded again on the first
// one's components.
class Reader {
public:
    Reader(TComponent* form, const TFormBinding& binding) : form_(form), binding_(binding) {}

    void Read(TStreamable* formProperties, const FormObject& root) {
        if (root.ClassName != binding_.ClassName())
            Fail(root, root,
                 "the resource describes " + root.ClassName + ", not " + binding_.ClassName());
        if (!root.Name.empty()) form_->SetName(root.Name);
        ReadProperties(formProperties, root);
        for (const FormObject& child : root.Children)
            ReadChild(dynamic_cast<TControl*>(form_), child);
        // Components come in the order they were created, a container before its children, and the
        // form last.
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
                // A null target knows no property, so an object that is not streamable passes only
                // if it lists none.
                known = target && target->ReadProperty(reader);
            } catch (const ValueError& e) {
                Fail(object, p.Line, e.What);
            }
            if (!known) Fail(object, p.Line, "unknown property " + p.Name);
        }
    }

    void ReadChild(TControl* container, const FormObject& object) {
        if (object.Name.empty()) Fail(object, object, "a nested object needs a name");
        const TComponentClass* cls = FindComponentClass(object.ClassName);
        if (!cls) Fail(object, object, "class " + object.ClassName + " not found");
        // Names are unique across the whole form, not just within one container. The name, class
        // and field checks all come before Create, so a failure in them makes no component.
        if (form_->FindComponent(object.Name))
            Fail(object, object, "a component named " + object.Name + " already exists");
        const TFormBinding::FieldEntry* field = binding_.FindField(object.Name);
        if (!field)
            Fail(object, object, "field " + object.Name + " not found in " + binding_.ClassName());

        TComponent* component = cls->Create(form_);
        component->SetName(object.Name);
        if (!field->Assign(form_, component)) {
            // The message prefers the registered name of the field's class; type_info's name, the
            // fallback, may be unreadable.
            const TComponentClass* fieldClass = FindComponentClass(*field->Type);
            Fail(object, object,
                 "field " + object.Name + " is of class " +
                     (fieldClass ? fieldClass->Name : std::string(field->Type->name())) +
                     ", which " + object.ClassName + " is not");
        }
        auto* control = dynamic_cast<TControl*>(component);
        // The parent is set before the properties are read, so they reach a control already in its
        // container.
        if (control && container) control->SetParent(container);
        auto* streamable = dynamic_cast<TStreamable*>(component);
        ReadProperties(streamable, object);
        if (streamable) loaded_.push_back(streamable);
        // For a component that is not a control this passes null, and its children then get no
        // parent.
        for (const FormObject& child : object.Children) ReadChild(control, child);
    }

    TComponent* form_;
    const TFormBinding& binding_;
    std::vector<TStreamable*> loaded_;
};

} // namespace

void ReadForm(TComponent* form, TStreamable* formProperties, const TFormBinding& binding,
              const FormObject& root) {
    RegisterStandardClasses();
    Reader(form, binding).Read(formProperties, root);
}

void ReadForm(TComponent* form, TStreamable* formProperties, const TFormBinding& binding) {
    std::optional<std::string_view> text = FindFormResource(binding.ClassName());
    if (!text) throw EReadError("No form resource for class " + binding.ClassName());
    FormObject root;
    try {
        // Parsing ends before the form is touched, so a syntax error leaves it as it was.
        root = ParseFormText(*text);
    } catch (const EReadError& e) {
        throw EReadError("Form resource of " + binding.ClassName() + ", " + e.Message);
    }
    ReadForm(form, formProperties, binding, root);
}
