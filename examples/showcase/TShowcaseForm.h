// The showcase: a picture of the user's own, turned to any angle or a full turn at the
// display's pace, with what a frame costs; recoloured from palette files, captioned by text at
// the picture's angle, and saved as turned.
#pragma once

#include "platform/controls/TButton.h"
#include "platform/controls/TCheckBox.h"
#include "platform/controls/TLabel.h"
#include "platform/controls/TTrackBar.h"
#include "platform/forms/TForm.h"
#include "ximage3/ximage3.h"

#include <string>

class TShowcaseForm : public TForm {
public: // published
    TXImage3* xmg = nullptr;
    TButton* OpenButton = nullptr;
    TButton* SaveButton = nullptr;
    TButton* PaletteButton = nullptr;
    TLabel* AngleLabel = nullptr;
    TTrackBar* AngleBar = nullptr;
    TButton* TurnButton = nullptr;
    TCheckBox* PacedBox = nullptr;
    TCheckBox* TextBox = nullptr;
    TLabel* PictureLabel = nullptr;
    TLabel* CostLabel = nullptr;
    void FormCreate(TObject* Sender);
    void OpenButtonClick(TObject* Sender);
    void SaveButtonClick(TObject* Sender);
    void PaletteButtonClick(TObject* Sender);
    void AngleBarChange(TObject* Sender);
    void TurnButtonClick(TObject* Sender);
    void PacedBoxClick(TObject* Sender);
    void TextBoxClick(TObject* Sender);

public:
    explicit TShowcaseForm(TComponent* Owner);

    // The bitmaps of the set: the turned picture (what is shown and saved), the picture in the
    // middle of its working area (what is turned), and the picture as read, in 8 bits.
    static constexpr int Turned = 0;
    static constexpr int Source = 1;
    static constexpr int Picture = 2;
    // The largest working area, either way: two bitmaps of it take 512 MiB.
    static constexpr int LargestWorkingArea = 16384;

    // Reads a Windows bitmap file, converts it to 8 bits and puts it in the middle of a
    // working area as wide and high as its diagonal, turned to the angle set. All or
    // nothing: on an error (which goes on to the caller) the previous picture stays.
    void OpenPicture(const std::string& fileName);
    // The file last opened; empty before any.
    const std::string& PictureFile() const { return pictureFile_; }

    // Turns the picture a full turn from the angle set, in 25 frames, each drawn and shown.
    void Turn();

    // What the last frames cost, in microseconds: on average, and the fastest frame (a
    // paced turn waits between frames, so its frames start on cooler caches).
    struct FrameCost {
        double RotateMicros = 0;
        double DrawMicros = 0;
        double FastestRotateMicros = 0;
        double FastestDrawMicros = 0;
        int Frames = 0;
        int Threads = 1; // that turned the last frame
    };
    const FrameCost& LastCost() const { return cost_; }

    // The view's rectangle that shows the working area, scaled down to fit when larger.
    TRect PictureArea() const;

private:
    double Angle() const;           // the angle set, in radians
    void ShowAngle(double radians); // turns the picture to the angle and shows it
    double TurnTo(double radians);  // the turn into the turned bitmap; microseconds
    double Present(double radians); // draws the turned bitmap and its caption; microseconds
    void DrawCaption(TCanvas* canvas, const TRect& area, double radians);
    void ShowCost();
    void ShowPictureFacts();
    void SetBusy(bool busy);
    void SetUp(TBitmap& picture);

    std::string pictureFile_;
    FrameCost cost_;
    int threads_ = 1; // that took part in the last turn
    bool busy_ = false;
};

extern TShowcaseForm* ShowcaseForm;
