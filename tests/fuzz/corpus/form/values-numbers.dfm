object A: TA
  I = 12
  H = $7FFFFFFF
  N = -2147483648
  F = 1.5E+3
  G = -0.25
end
