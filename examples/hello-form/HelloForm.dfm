object HelloForm: THelloForm
  Left = 192
  Top = 107
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Hello, form'
  ClientHeight = 293
  ClientWidth = 256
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
    Width = 240
    Height = 240
  end
  object Button1: TButton
    Left = 90
    Top = 258
    Width = 75
    Height = 25
    Caption = '&Shift colours'
    TabOrder = 0
    OnClick = Button1Click
  end
end
