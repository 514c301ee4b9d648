object A: TA
  Items = <
    item
    end>
end
