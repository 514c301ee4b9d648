object A: TA
  Set = [a, b, c]
  Empty = []
  L = (
    1
    'two'
    (3 4))
  B = {
    0A1B2C
    FF}
  Id = True
end
