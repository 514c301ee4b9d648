object ShowcaseForm: TShowcaseForm
  Left = 200
  Top = 120
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'TXImage3 Showcase'
  ClientHeight = 453
  ClientWidth = 416
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  OnCreate = FormCreate
  PixelsPerInch = 96
  Position = poDesktopCenter
  TextHeight = 13
  object xmg: TXImage3
    Left = 8
    Top = 8
    Width = 400
    Height = 400
  end
  object PaletteButton: TButton
    Left = 148
    Top = 416
    Width = 120
    Height = 25
    Caption = 'Choose &Palette...'
    TabOrder = 0
    OnClick = PaletteButtonClick
  end
end
