object Form1: TForm1
  Left = 192
  Top = 107
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Bitmap Rotation Demo'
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
    Width = 105
    Height = 105
  end
  object Button1: TButton
    Left = 184
    Top = 416
    Width = 75
    Height = 25
    Caption = '&Rotate Image'
    TabOrder = 0
    OnClick = Button1Click
  end
end
