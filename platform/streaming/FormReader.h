// The form reader: builds a form's components from its resource.
//
// For each nested object it creates the component through the class registry (the
// owner-only constructor; the form owns every component), names it, hands it the object it is
// nested in (TComponent::SetParentComponent: a control takes a control as its parent), sets its
// properties by name, and stores it in the form's published field of that name. Event
// properties name published methods of the form. Classes are found by the names they are
// registered under (RegisterClass<T>("TName"), see TComponent.h): the class library's controls
// by RegisterStandardControls (controls/StandardControls.h), which forms call before they read
// their resource, and an application's own control classes by the application. Any fault
// raises EReadError saying what and where:
//   "Form resource of TForm1, line 12, object Button1: unknown property Foo"
#pragma once

#include "platform/core/Api.h"
#include "platform/streaming/FormParser.h"
#include "platform/streaming/TPropertyReader.h"

namespace ximage3 {

class TComponent;
class TFormBinding;

// Reads the resource registered under binding.ClassName() into form, whose own
// properties are set through formProperties.
XIMAGE3_API void ReadForm(TComponent* form, TStreamable* formProperties,
                          const TFormBinding& binding);

// The same from a parsed tree (the resource's name is used in messages).
XIMAGE3_API void ReadForm(TComponent* form, TStreamable* formProperties,
                          const TFormBinding& binding, const FormObject& root);

} // namespace ximage3
