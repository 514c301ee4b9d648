// The example's main window: Qt's own QMainWindow and toolbar, a TXImage3 in its central area.
#pragma once

#include <QMainWindow>
#include <QString>

class QAction;

namespace ximage3 {
class TXImage3;
}

class PictureWindow : public QMainWindow {
public:
    // The area's size, and the turn a click on "Turn" animates: six frames of 5 degrees.
    static constexpr int Area = 400;
    static constexpr int FramesPerTurn = 6;
    static constexpr double FrameStep = 3.141592653589793 / 36;

    // Shows the picture file named, if any (an error box says why one cannot be read).
    explicit PictureWindow(const QString& pictureFile);

private:
    void Open();
    void Load(const QString& fileName);
    void Turn();
    void ShowTitle();

    ximage3::TXImage3* image_; // owned by the Application, like the controls of a form
    QAction* open_;
    QAction* turn_;
    QString fileName_;
    int step_ = 0; // frames turned since the picture was loaded
};
