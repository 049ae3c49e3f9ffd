function OnClick(a, b) local f = function(x) return x + (a or 0) end wait(0.1) r = f(2) end
local co = 0 while co < 10 do co = co + 1 local g = function() return co end end
x = string.sub("héllo", -3) .. string.rep("ab", 3) .. string.upper("é") .. string.reverse("ab")
y = tonumber(" 3.5e2 ") z = math.floor(-2.5) + math.random(1, 2) w = math.max(1, 2, 3)
for i = 10, 1, -2 do if i == 4 then break end end
