// Component registration for a form designer.
#include "platform/controls/StandardControls.h"
#include "platform/controls/TButton.h"
#include "platform/controls/TImage.h"
#include "platform/controls/TLabel.h"
#include "platform/core/ComponentRegistration.h"
#include "platform/core/Exception.h"
#include "platform/core/detail/ComponentClasses.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace ximage3;

namespace {

TEST(RegisterComponents, WithoutADesignerRaisesAComponentError) {
    RegisterComponentsProc = nullptr;
    try {
        RegisterComponents("Samples", {ComponentClassOf<TImage>("TImage")});
        ADD_FAILURE() << "no error raised";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message, "Invalid component registration");
    }
}

TEST(RegisterComponents, ADesignerSeesThePageAndTheClasses) {
    std::string page;
    std::vector<std::string> names;
    std::vector<const std::type_info*> types;
    RegisterComponentsProc = [&](const std::string& p,
                                 const std::vector<TComponentClass>& classes) {
        page = p;
        for (const TComponentClass& c : classes) {
            names.push_back(c.Name);
            types.push_back(c.Type);
        }
    };
    RegisterComponents("Samples",
                       {ComponentClassOf<TImage>("TImage"), ComponentClassOf<TButton>("TButton")});
    RegisterComponentsProc = nullptr;
    EXPECT_EQ(page, "Samples");
    EXPECT_EQ(names, (std::vector<std::string>{"TImage", "TButton"}));
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(*types[0], typeid(TImage));
    EXPECT_EQ(*types[1], typeid(TButton));
}

} // namespace

namespace {

// The form reader and ClassName find the library's controls by name once RegisterStandardControls
// has run, and not before: including a control's header registers nothing. The test holds a
// registry of its own, so it sees none of the classes other tests registered. The controls are
// the ones the registration lists: a new control is checked here without a line of this test.
TEST(ClassRegistry, TheLibrarysControlsAreRegisteredUnderTheirNames) {
    const ComponentClassesSetAside ownRegistry;
    EXPECT_TRUE(RegisteredComponentClasses().empty());
    EXPECT_EQ(FindComponentClass("TButton"), nullptr) << "registered by a header";
    RegisterStandardControls();
    const std::vector<TComponentClass> controls = RegisteredComponentClasses();
    RegisterStandardControls();
    EXPECT_EQ(RegisteredComponentClasses().size(), controls.size()) << "a second call added";
    // Those the form reader has always read; more may come.
    for (const char* name : {"TButton", "TCheckBox", "TImage", "TLabel", "TTrackBar"})
        EXPECT_NE(FindComponentClass(name), nullptr) << name;

    std::set<std::string> names;
    for (const TComponentClass& c : controls) {
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(names.insert(c.Name).second) << "registered twice";
        ASSERT_NE(c.Type, nullptr);
        EXPECT_EQ(FindComponentClass(c.Name), FindComponentClass(*c.Type));
        const std::unique_ptr<TComponent> made(c.Create(nullptr));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->ClassName(), c.Name);
        EXPECT_EQ(typeid(*made), *c.Type);
        EXPECT_NE(dynamic_cast<TControl*>(made.get()), nullptr) << "not a control";
    }
}

// Set aside, the registry comes back as it was, with what was found in it still good; what was
// registered meanwhile is gone.
TEST(ClassRegistry, ASetAsideRegistryComesBackAsItWas) {
    const ComponentClassesSetAside ownRegistry; // and this test's own comes back as it was too
    RegisterClass<TButton>("TButton");
    const TComponentClass* button = FindComponentClass("TButton");
    ASSERT_NE(button, nullptr);
    const std::size_t before = RegisteredComponentClasses().size();
    {
        const ComponentClassesSetAside aside;
        EXPECT_EQ(FindComponentClass("TButton"), nullptr);
        RegisterClass<TLabel>("TSetAsideLabel");
        EXPECT_NE(FindComponentClass("TSetAsideLabel"), nullptr);
    }
    EXPECT_EQ(FindComponentClass("TSetAsideLabel"), nullptr);
    EXPECT_EQ(FindComponentClass("TButton"), button);
    EXPECT_EQ(button->Name, "TButton");
    EXPECT_EQ(RegisteredComponentClasses().size(), before);
}

} // namespace
