// Fuzz target: the whole form reader, offscreen. Fuzzed text is parsed and read into a form
// whose published fields and methods cover those of the program's forms; the root's class
// name is accepted whatever it is, so that every input reaches the reader. Any text is
// either read or refused with EReadError, and the form's going gives back every palette,
// font and picture that reading it made.
#include "platform/controls/TButton.h"
#include "platform/controls/TImage.h"
#include "platform/core/Exception.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/TBitmap.h"
#include "platform/graphics/TFont.h"
#include "platform/graphics/detail/BitmapImage.h"
#include "platform/graphics/detail/GdiAccounting.h"
#include "platform/qt/QtWidgetSet.h"
#include "platform/streaming/FormBinding.h"
#include "platform/streaming/FormParser.h"
#include "platform/streaming/FormReader.h"
#include "ximage3/ximage3.h"

#include <QApplication>
#include <QEvent>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace ximage3;

namespace {

class TFuzzForm : public TForm {
public:
    explicit TFuzzForm(TComponent* AOwner) : TForm(AOwner) {}

    TXImage3* xmg = nullptr;
    TButton* Button1 = nullptr;
    TButton* PaletteButton = nullptr;
    TButton* Inner = nullptr;
    TImage* Picture = nullptr;

    void FormCreate(TObject*) {}
    void Button1Click(TObject*) {}
    void PaletteButtonClick(TObject*) {}
};

struct Counts {
    int palettes = GdiLiveObjects(GdiKind::Palette);
    int fonts = GdiLiveObjects(GdiKind::Font);
    int images = BitmapImageCount();
    int fontResources = FontResourceCount();
    int invalidDeletes = GdiInvalidDeletes();
    bool operator==(const Counts&) const = default;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(*argc, *argv); // lives as long as the process, as does the widget set
    SetWidgetSet(new QtWidgetSet);
    Application = new TApplication(nullptr);
    (void)Ximage3::detail::classRegistered; // TXImage3 is registered
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FormObject root;
    try {
        root = ParseFormText(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const EReadError&) {
        return 0;
    }
    const auto binding = FormBinding<TFuzzForm>(root.ClassName)
                             .Field("xmg", &TFuzzForm::xmg)
                             .Field("Button1", &TFuzzForm::Button1)
                             .Field("PaletteButton", &TFuzzForm::PaletteButton)
                             .Field("Inner", &TFuzzForm::Inner)
                             .Field("Picture", &TFuzzForm::Picture)
                             .Method("FormCreate", &TFuzzForm::FormCreate)
                             .Method("Button1Click", &TFuzzForm::Button1Click)
                             .Method("PaletteButtonClick", &TFuzzForm::PaletteButtonClick);
    const Counts start;
    {
        auto* form = new TFuzzForm(nullptr);
        try {
            ReadForm(form, form, binding, root);
        } catch (const EReadError&) {
        }
        delete form;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!(Counts{} == start)) {
        const Counts end;
        std::fprintf(stderr,
                     "not given back: palettes %d -> %d, fonts %d -> %d, pictures %d -> %d, "
                     "font resources %d -> %d, invalid deletes %d -> %d\n",
                     start.palettes, end.palettes, start.fonts, end.fonts, start.images, end.images,
                     start.fontResources, end.fontResources, start.invalidDeletes,
                     end.invalidDeletes);
        std::abort();
    }
    return 0;
}
