object Form1: TForm1
  object xmg: TXImage3
  end
  object xmg: TXImage3
  end
end
