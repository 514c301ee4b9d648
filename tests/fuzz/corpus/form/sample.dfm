object SampleForm: TSampleForm
  Left = 10
  Top = 20
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Sample ''form'''#33
  ClientHeight = 200
  ClientWidth = 320
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poDesktopCenter
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object Picture: TImage
    Left = 8
    Top = 8
    Width = 105
    Height = 105
  end
  object Button1: TButton
    Left = 184
    Top = 150
    Width = 75
    Height = 25
    Caption = '&Go'
    TabOrder = 1
    OnClick = Button1Click
  end
  object Panel1: TTestPanel
    Left = 120
    Top = 8
    Width = 190
    Height = 100
    TabOrder = 0
    object Inner: TButton
      Left = 5
      Top = 6
      Width = 80
      Height = 24
      Caption = 'Inner'
      OnClick = Button1Click
    end
  end
end
