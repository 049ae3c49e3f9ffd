local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local t = {a = 1, "first", [5] = "five"}
for k, v in pairs(t) do output.print(k .. "=" .. v) end
for i = 1, 10, 2 do t[i] = i * 2 end
while true do wait(0.5) if not x then break end end
function OnClick() script.parent:col("red") end
