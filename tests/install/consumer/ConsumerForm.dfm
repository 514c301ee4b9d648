object ConsumerForm: TConsumerForm
  Caption = 'Consumer of the installed package'
  ClientHeight = 420
  ClientWidth = 420
  OldCreateOrder = False
  OnCreate = FormCreate
  object img: TXImage3
    Left = 10
    Top = 10
    Width = 400
    Height = 400
  end
end
