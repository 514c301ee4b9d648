#include "PictureWindow.h"

#include "platform/forms/TApplication.h"
#include "platform/graphics/TBitmap.h"
#include "platform/qt/QtHost.h"
#include "raster/raster.h"
#include "ximage3/ximage3.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolBar>

using namespace ximage3;

PictureWindow::PictureWindow(const QString& pictureFile) {
    QToolBar* tools = addToolBar(tr("Picture"));
    tools->setMovable(false);
    // The slots run as the class library's event handlers do: an Exception (a file that cannot
    // be read) goes to the error box, not into Qt's loop.
    open_ = tools->addAction(tr("&Open..."), Dispatched([this] { Open(); }));
    turn_ = tools->addAction(tr("&Turn"), Dispatched([this] { Turn(); }));
    open_->setShortcut(QKeySequence::Open);
    turn_->setEnabled(false);

    // Bitmap 2 holds the picture as read, bitmap 1 the picture in the middle of the area on
    // index 0, bitmap 0 each turned frame (as in the rotation demo).
    image_ = new TXImage3(Application);
    image_->SetBounds(0, 0, Area, Area);
    setCentralWidget(HostControl(*image_, this));
    WidgetOf(*image_)->setMinimumSize(Area, Area);
    for (int i : {0, 1}) {
        image_->Bmps[i]->SetWidth(Area);
        image_->Bmps[i]->SetHeight(Area);
    }
    for (int i : {0, 1, 2}) image_->Bmps[i]->SetPixelFormat(pf8bit);
    image_->Canvas()->Draw(0, 0, image_->Bmps[0]);

    if (!pictureFile.isEmpty()) Dispatched([&] { Load(pictureFile); })();
    ShowTitle();
}

void PictureWindow::Open() {
    const QString name = QFileDialog::getOpenFileName(this, tr("Open Picture"), QString(),
                                                      tr("Windows bitmaps (*.bmp)"));
    if (!name.isEmpty()) Load(name);
}

void PictureWindow::Load(const QString& fileName) {
    TBitmap** bmps = image_->Bmps;
    // Until the whole set-up has come through, the row tables may not match the bitmaps.
    turn_->setEnabled(false);
    bmps[2]->LoadFromFile(fileName.toStdString());
    bmps[2]->SetPixelFormat(pf8bit);
    bmps[1]->Assign(bmps[2]);
    bmps[0]->Assign(bmps[2]);
    image_->ResizeBmp(0, Area, Area);
    image_->ResizeBmp(1, Area, Area);
    ClearBmp(image_->RowTables[0], Area, Area);
    ClearBmp(image_->RowTables[1], Area, Area);
    // A picture larger than the area is cut off.
    bmps[1]->Canvas()->Draw((Area - bmps[2]->Width()) / 2, (Area - bmps[2]->Height()) / 2, bmps[2]);
    image_->Canvas()->Draw(0, 0, bmps[1]);
    fileName_ = QFileInfo(fileName).fileName();
    step_ = 0;
    turn_->setEnabled(true);
    ShowTitle();
}

void PictureWindow::Turn() {
    // The frames are shown at the display's pace while Qt's own loop waits; meanwhile a second
    // click could only start a turn inside this one.
    open_->setEnabled(false);
    turn_->setEnabled(false);
    for (int frame = 0; frame < FramesPerTurn; ++frame) {
        ++step_;
        RotateBmp(image_->RowTables[1], image_->RowTables[0], Area, Area, step_ * FrameStep);
        image_->Canvas()->Draw(0, 0, image_->Bmps[0]);
        Application->ProcessMessages();
    }
    open_->setEnabled(true);
    turn_->setEnabled(true);
    ShowTitle();
}

void PictureWindow::ShowTitle() {
    QString title = tr("Qt Embed");
    if (!fileName_.isEmpty())
        title += QStringLiteral(" - %1 at %2°").arg(fileName_).arg(step_ * 5 % 360);
    setWindowTitle(title);
}
