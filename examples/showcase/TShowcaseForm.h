// The showcase: a picture of the user's own in any registered format, turned to any angle or a
// full turn at the display's pace, with what a frame costs; recoloured from palette files,
// captioned by text at the picture's angle, and saved as turned in the format its name says.
// Long work (reading, the reduction to 8 bits, writing) shows its progress and keeps the window
// painted; what the user types or clicks meanwhile is dropped.
#pragma once

#include "PictureMask.h"
#include "platform/controls/TButton.h"
#include "platform/controls/TCheckBox.h"
#include "platform/controls/TLabel.h"
#include "platform/controls/TProgressBar.h"
#include "platform/controls/TTrackBar.h"
#include "platform/forms/TForm.h"
#include "ximage3/ximage3.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace ximage3;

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
    TCheckBox* DitherBox = nullptr;
    TLabel* PictureLabel = nullptr;
    TLabel* CostLabel = nullptr;
    TLabel* ProgressLabel = nullptr;
    TProgressBar* ProgressBar = nullptr;
    TButton* FitButton = nullptr;
    TButton* ActualSizeButton = nullptr;
    TButton* ZoomInButton = nullptr;
    TButton* ZoomOutButton = nullptr;
    TLabel* ZoomLabel = nullptr;
    TButton* CancelButton = nullptr;
    void FormCreate(TObject* Sender);
    void OpenButtonClick(TObject* Sender);
    void SaveButtonClick(TObject* Sender);
    void PaletteButtonClick(TObject* Sender);
    void AngleBarChange(TObject* Sender);
    void TurnButtonClick(TObject* Sender);
    void PacedBoxClick(TObject* Sender);
    void TextBoxClick(TObject* Sender);
    void DitherBoxClick(TObject* Sender);
    void FitButtonClick(TObject* Sender);
    void CancelButtonClick(TObject* Sender);
    void ActualSizeButtonClick(TObject* Sender);
    void ZoomInButtonClick(TObject* Sender);
    void ZoomOutButtonClick(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
    void FormMouseWheel(TObject* Sender, TShiftState Shift, int WheelDelta, int X, int Y,
                        bool& Handled);
    void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FormMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void FormMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

public:
    explicit TShowcaseForm(TComponent* Owner);

    // The bitmaps of the set: the turned picture (what is shown and saved), the picture in the
    // middle of its working area (what is turned), and the picture as read, in 8 bits.
    static constexpr int Turned = 0;
    static constexpr int Source = 1;
    static constexpr int Picture = 2;
    // The largest working area, either way: two bitmaps of it take 512 MiB.
    static constexpr int LargestWorkingArea = 16384;

    // Reads a picture file of any registered format, reduces it to 8 bits (dithered while the
    // Dither box is checked) and puts it in the middle of a working area as wide and high as
    // its diagonal, turned to the angle set. All or nothing: on an error, which goes on to the
    // caller naming the file and the cause, the previous picture stays.
    void OpenPicture(const std::string& fileName);
    // The picture named on the command line, if any, opened as OpenPicture opens it; an error
    // goes to the application's error box, and the view stays empty.
    void OpenNamedPicture();
    // The picture the command line names: its first argument that is not an option.
    static std::optional<std::string> NamedPicture();
    // The file last opened; empty before any.
    const std::string& PictureFile() const { return pictureFile_; }
    // Writes the turned picture in the format its name's extension names among the registered
    // ones. An unknown extension, or a failed write, raises an error that names the file, the
    // cause and whether an existing file was kept.
    void SavePicture(const std::string& fileName);
    // What Save writes: the picture at 0°, else the turned picture's bounding box (for a
    // picture with a mask, its indexes only: AssignMasked gives the graphic the rest).
    std::shared_ptr<TBitmap> Written();
    // The working area's palette index outside the picture, shown in the window's background
    // colour; -1 when the picture leaves none free (index 0 is then around it, and the mask
    // tells the picture from the backdrop).
    int BackdropIndex() const { return backdrop_; }
    // Where the turned picture lies in the working area (1) and where not (0), for a picture
    // that leaves no index free or has clear pixels of its own; null otherwise.
    TBitmap* TurnedMask() { return mask_.Empty() ? nullptr : &mask_.Turned(); }
    // The picture has fully transparent pixels of its own, shown on a checkerboard.
    bool HasClearPixels() const { return clear_; }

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

    // The zoom set: 0 for Fit (the whole working area in the view, never enlarged), else the
    // scale (1: 100 %). The scale shown either way. A turn keeps both.
    double Zoom() const { return zoom_; }
    double Scale() const;
    void ZoomTo(double zoom);
    // Steps of the zoom up (positive) or down from the scale shown; down to the whole
    // working area in sight, it is Fit.
    void ZoomBy(int steps);
    // Moves the part shown of a working area larger than the view, in view pixels.
    void ScrollBy(int dx, int dy);
    // Where the whole working area lies in the view at the scale shown (it may reach past the
    // view's edges), and the part of the view that shows it.
    TRect WorkingAreaInView() const;
    TRect PictureArea() const;

    // The readout's texts: the picture's facts, and what a frame cost on the path named.
    static std::string PictureFacts(const std::string& fileName, int width, int height,
                                    int workingWidth, int workingHeight);
    static std::string CostText(const FrameCost& cost, const std::string& path);
    // The text of --help, and of --version.
    static std::string HelpText();
    static std::string VersionText();

private:
    double Angle() const;           // the angle set, in radians
    void ShowAngle(double radians); // turns the picture to the angle and shows it
    void ShowAngleLabel(int degrees);
    double TurnTo(double radians);  // the turn into the turned bitmap; microseconds
    double Present(double radians); // draws the turned bitmap and its caption; microseconds
    void DrawCaption(TCanvas* canvas, const TRect& area, double radians);
    void ShowCost();
    void ShowPictureFacts();
    void SetBusy(bool busy);
    void Layout();
    void Redraw();
    double FitScale() const;
    double NextZoom(int steps) const;
    void ShowZoom();
    void SetUp(TBitmap& picture);
    void AssignMasked(TGraphic& graphic);
    // The picture as read, reduced to 8 bits by the Dither box's mode.
    // Its fully transparent pixels (`opaque` 0, when given) take the backdrop's index.
    std::unique_ptr<TBitmap> Reduced(const TBitmap& read, TBitmap* opaque);
    // The backdrop all over, with the text in its middle.
    void ShowEmptyView(const std::string& text);
    void ShowTitle();
    // OnProgress of the picture being read, reduced or written.
    void ShowProgress(TProgressStage stage, int percentDone, const std::string& message);
    TProgressEvent ProgressShown();
    class FocusKept;
    class Work;
    void OpenDropped(const std::vector<std::string>& fileNames);

    std::string pictureFile_;
    std::string pictureNote_;             // "truncated: 62 % of the rows", "frame 1 of 12": lines
    std::string title_;                   // the form's caption as read
    std::string progressText_;            // what the progress label says is being done
    std::unique_ptr<TBitmap> read_;       // the picture as read, before its reduction
    std::unique_ptr<TBitmap> readOpaque_; // its pixels not fully transparent; null: all
    long long lastProgressPaint_ = 0;     // steady clock, in milliseconds
    std::thread::id guiThread_ = std::this_thread::get_id();
    FrameCost cost_;
    int threads_ = 1; // that took part in the last turn
    bool busy_ = false;
    int backdrop_ = -1; // the working area's index outside the picture; -1: none free (0 then)
    showcase::PictureMask mask_; // where there is no backdrop index: the picture's place
    // The picture has clear pixels of its own (its backdrop index inside it): they show a
    // checkerboard, and the mask tells them from what lies around the picture.
    bool clear_ = false;
    TBitmap checkerboard_;           // of the view's size
    std::string emptyText_;          // what the empty view says
    double zoom_ = 0;                // 0: Fit
    bool cancel_ = false;            // the user asked to stop the long work under way
    std::optional<TPoint> dragFrom_; // where a drag of the view last was, in the window
    // The working-area point in the middle of the view, where the area is larger than the
    // view; taken back inside the area whenever the view is placed.
    mutable double centreX_ = 0;
    mutable double centreY_ = 0;
};

extern TShowcaseForm* ShowcaseForm;
