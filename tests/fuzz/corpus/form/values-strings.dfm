object A: TA
  S = 'it''s'#13#10'x' +
    'y'#$41
  E = ''
  U = #228#8364
end
