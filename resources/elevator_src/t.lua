-- A dry run of the elevator without a world: the car answers three calls
-- and reports every floor it passes.
local floor = 1
local calls = {3, 1, 2}

output.print("t: car waiting at floor " .. floor)
for i, goal in ipairs(calls) do
  output.print("t: call " .. i .. " to floor " .. goal)
  while floor ~= goal do
    wait(0.25)
    if goal > floor then
      floor = floor + 1
    else
      floor = floor - 1
    end
    output.print("t: floor " .. floor)
  end
  output.print("t: doors open at floor " .. floor)
  wait(0.5)
end
output.print("t: done")
