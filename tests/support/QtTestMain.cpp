// The main of every test program of the Qt side: the toolkit's application, off screen unless
// told otherwise, with the Qt widget set installed, as the program entry makes them.
#include "PictureFormatsRestored.h"
#include "platform/qt/QtWidgetSet.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace ximage3;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PictureFormatsRestored);
    // Headless unless told otherwise: test discovery at build time runs us without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QtWidgetSet widgets;
    SetWidgetSet(&widgets);
    int result = RUN_ALL_TESTS();
    SetWidgetSet(nullptr);
    return result;
}
