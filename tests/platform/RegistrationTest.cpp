// Component registration for a form designer.
#include "platform/controls/StandardControls.h"
#include "platform/controls/TButton.h"
#include "platform/controls/TCheckBox.h"
#include "platform/controls/TImage.h"
#include "platform/controls/TLabel.h"
#include "platform/controls/TProgressBar.h"
#include "platform/controls/TTrackBar.h"
#include "platform/core/ComponentRegistration.h"
#include "platform/core/Exception.h"

#include <gtest/gtest.h>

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
// has run, and not before: including a control's header registers nothing (ctest runs each test
// in a process of its own, before any form was read). A second call is harmless.
TEST(ClassRegistry, TheLibrarysControlsAreRegisteredUnderTheirNames) {
    struct Case {
        const char* Name;
        const std::type_info& Type;
    };
    const Case cases[] = {{"TButton", typeid(TButton)},
                          {"TCheckBox", typeid(TCheckBox)},
                          {"TImage", typeid(TImage)},
                          {"TLabel", typeid(TLabel)},
                          {"TProgressBar", typeid(TProgressBar)},
                          {"TTrackBar", typeid(TTrackBar)}};
    for (const Case& c : cases) EXPECT_EQ(FindComponentClass(c.Name), nullptr) << c.Name;
    RegisterStandardControls();
    RegisterStandardControls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TComponentClass* cls = FindComponentClass(c.Name);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(*cls->Type, c.Type);
        TComponent* made = cls->Create(nullptr);
        EXPECT_EQ(made->ClassName(), c.Name);
        EXPECT_EQ(typeid(*made), c.Type);
        delete made;
    }
}

} // namespace
