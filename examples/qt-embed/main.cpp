// A Qt program of its own that hosts the TXImage3 control: its main(), its QApplication and
// its event loop, with the class library running under them.
//
//   qt-embed [picture.bmp]      (plim256b.bmp from the current folder without one)
#include "PictureWindow.h"
#include "platform/qt/QtHost.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // After the QApplication, before any form or control; it goes before the QApplication.
    ximage3::TQtLibrary library;
    const QStringList arguments = QCoreApplication::arguments();
    QString picture = arguments.size() > 1 ? arguments[1] : QString();
    if (picture.isEmpty() && QFileInfo::exists(QStringLiteral("plim256b.bmp")))
        picture = QStringLiteral("plim256b.bmp");
    PictureWindow window(picture);
    window.show();
    return app.exec();
}
