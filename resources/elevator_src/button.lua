-- A call button: a click sends the car to the other floor. The button shows
-- yellow while the car travels and its own colour again once it has arrived.
local IDLE = "#ff4040"
local BUSY = "yellow"

local elevator = world:WaitForChild("Elevator", 5)
if elevator == nil then
  output.print("button: no Elevator model")
  return
end
local target = elevator:WaitForChild("TargetFloor", 5)
local current = elevator:WaitForChild("CurrentFloor", 5)

function OnClick()
  if target.value ~= current.value then
    return
  end
  if current.value == 1 then
    target.value = 2
  else
    target.value = 1
  end
  apperance.col(BUSY)
  output.print("button: car called to floor " .. target.value)
end

while true do
  if target.value == current.value then
    apperance.col(IDLE)
  end
  wait(0.2)
end
