local c = 0
local function counter() c = c + 1 return function() return c end end
x = not 1 == 2 y = 2 ^ 3 ^ 2 z = "a" .. 1 + 2
o.end = players.local.alive o:m(1, 2) f().x = 1
if a then elseif b then else end
