object Form1: TForm1
  object xmg: TXImage3
    Left = 0
    Width = 105
    object Inner: TButton
      Caption = '&x'
      OnClick = Button1Click
    end
  end
  object Button1: TButton
  end
end
