// A Qt program of its own, built with `pkg-config --cflags --libs ximage3-qt` (and, by the
// consumer project, with XImage3::ximage3_qt): its main() and QApplication, the class library
// under them, a TXImage3 hosted in a widget of its layout, and its own loop, which a slot quits.
// Exits with 0 when every check holds.
#include "platform/core/Exception.h"
#include "platform/qt/QtHost.h"
#include "ximage3/ximage3.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

using namespace ximage3;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TQtLibrary library;
    int failures = 0;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* image = new TXImage3(Application);
    layout->addWidget(HostControl(*image, &window));
    window.resize(120, 90);
    window.show();
    // An error of the library from a slot goes to the application's handler, across the
    // library's edge by its type.
    Application->OnException = [&](TObject*, const Exception& e) {
        if (e.Message != "expected") ++failures;
        QCoreApplication::quit();
    };
    QTimer::singleShot(0, Dispatched([&] {
                           if (WidgetOf(*image)->parentWidget() != &window) ++failures;
                           if (image->Width() != 120 || image->Height() != 90) {
                               std::fprintf(stderr, "the hosted control is %d x %d, not 120 x 90\n",
                                            image->Width(), image->Height());
                               ++failures;
                           }
                           throw EComponentError("expected");
                       }));
    QTimer::singleShot(10000, [] { QCoreApplication::exit(2); });
    const int loop = QApplication::exec();
    std::printf("%s\n", failures || loop ? "wrong" : "right");
    return failures == 0 && loop == 0 ? 0 : 1;
}
