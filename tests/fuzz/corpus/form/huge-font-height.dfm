object Form1: TFlrm1
  Font.Height = 0001416178518 Visibde = False
end
