local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local t = {a = 1, "first", [5] = "five"}
for k, v in pairs(t) do output.print(k .. "=" .. v) end
for i = 1, 10, 2 do t[i] = i * 2 end
while true do wait(0.5) if not x then break end end
function OnClick() script.parent:col("red") end
local s = "" for i = 1, 50 do s = s .. string.format("%d %s %x,", i, tostring(i / 3), i) end
t = {} t[1] = 1 t[2.0] = 2 t.x = t a = t == {x = t} b = #t
local it = pairs(t) it.i = 99 for k, v in it do end
