object ShowcaseForm: TShowcaseForm
  Left = 200
  Top = 120
  BorderIcons = [biSystemMenu, biMinimize, biMaximize]
  BorderStyle = bsSizeable
  Caption = 'TXImage3 Showcase'
  ClientHeight = 600
  ClientWidth = 860
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  AllowDropFiles = True
  OnCreate = FormCreate
  PixelsPerInch = 96
  Position = poDesktopCenter
  TextHeight = 13
  object xmg: TXImage3
    Left = 8
    Top = 8
    Width = 384
    Height = 384
  end
  object OpenButton: TButton
    Left = 400
    Top = 8
    Width = 232
    Height = 25
    Caption = '&Open Picture...'
    TabOrder = 0
    OnClick = OpenButtonClick
  end
  object SaveButton: TButton
    Left = 400
    Top = 38
    Width = 232
    Height = 25
    Caption = '&Save Picture...'
    TabOrder = 1
    OnClick = SaveButtonClick
  end
  object PaletteButton: TButton
    Left = 400
    Top = 68
    Width = 232
    Height = 25
    Caption = 'Choose &Palette...'
    TabOrder = 2
    OnClick = PaletteButtonClick
  end
  object AngleLabel: TLabel
    Left = 400
    Top = 104
    Width = 232
    Height = 16
    Caption = '&Angle: 0'#176
    FocusControl = AngleBar
  end
  object AngleBar: TTrackBar
    Left = 400
    Top = 120
    Width = 232
    Height = 32
    Min = -180
    Max = 180
    Position = 0
    LineSize = 1
    PageSize = 15
    Frequency = 15
    TabOrder = 3
    OnChange = AngleBarChange
  end
  object TurnButton: TButton
    Left = 400
    Top = 158
    Width = 232
    Height = 25
    Caption = '&Turn'
    TabOrder = 4
    OnClick = TurnButtonClick
  end
  object PacedBox: TCheckBox
    Left = 400
    Top = 190
    Width = 232
    Height = 20
    Caption = 'Pa&ced: a frame each refresh'
    Checked = True
    TabOrder = 5
    OnClick = PacedBoxClick
  end
  object TextBox: TCheckBox
    Left = 400
    Top = 212
    Width = 232
    Height = 20
    Caption = 'Angled te&xt'
    Checked = False
    TabOrder = 6
    OnClick = TextBoxClick
  end
  object DitherBox: TCheckBox
    Left = 400
    Top = 234
    Width = 232
    Height = 20
    Caption = '&Dither to 256 colours'
    Checked = True
    TabOrder = 7
    OnClick = DitherBoxClick
  end
  object FitButton: TButton
    Left = 400
    Top = 260
    Width = 56
    Height = 25
    Caption = '&Fit'
    TabOrder = 8
    OnClick = FitButtonClick
  end
  object ActualSizeButton: TButton
    Left = 458
    Top = 260
    Width = 56
    Height = 25
    Caption = '100 %'
    TabOrder = 9
    OnClick = ActualSizeButtonClick
  end
  object ZoomOutButton: TButton
    Left = 516
    Top = 260
    Width = 57
    Height = 25
    Caption = #8722
    TabOrder = 10
    OnClick = ZoomOutButtonClick
  end
  object ZoomInButton: TButton
    Left = 575
    Top = 260
    Width = 57
    Height = 25
    Caption = '+'
    TabOrder = 11
    OnClick = ZoomInButtonClick
  end
  object ZoomLabel: TLabel
    Left = 400
    Top = 290
    Width = 232
    Height = 16
    Caption = ''
  end
  object PictureLabel: TLabel
    Left = 400
    Top = 312
    Width = 232
    Height = 80
    Caption = ''
  end
  object CostLabel: TLabel
    Left = 400
    Top = 398
    Width = 232
    Height = 64
    Caption = ''
  end
  object ProgressLabel: TLabel
    Left = 8
    Top = 400
    Width = 120
    Height = 16
    Visible = False
    Caption = ''
  end
  object CancelButton: TButton
    Left = 312
    Top = 396
    Width = 80
    Height = 24
    Caption = 'Cancel'
    Visible = False
    TabOrder = 12
    OnClick = CancelButtonClick
  end
  object ProgressBar: TProgressBar
    Left = 128
    Top = 400
    Width = 264
    Height = 16
    Min = 0
    Max = 100
    Position = 0
    Visible = False
  end
end
