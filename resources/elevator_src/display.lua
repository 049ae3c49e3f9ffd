-- The floor display: shows the floor the car stands at and, while it
-- travels, the floor it is heading for.
local label = script.parent.text
local elevator = world:WaitForChild("Elevator", 5)
if elevator == nil or label == nil then
  output.print("display: no Elevator model or no label")
  return
end
local target = elevator:WaitForChild("TargetFloor", 5)
local current = elevator:WaitForChild("CurrentFloor", 5)
local shown = ""

while true do
  local text = "Floor " .. current.value
  if target.value ~= current.value then
    text = text .. " > " .. target.value
  end
  if text ~= shown then
    label.text = text
    shown = text
  end
  wait(0.1)
end
