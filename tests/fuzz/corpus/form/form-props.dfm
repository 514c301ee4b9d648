object Form1: TForm1
  Font.Height = -11
  Font.Name = 'DejaVu Sans'
  Font.Style = [fsBold]
  Color = clBlack
  BorderIcons = [biSystemMenu, biMinimize, biMaximize]
  Position = poScreenCenter
  Visible = False
end
