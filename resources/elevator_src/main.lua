-- The elevator car: rides to the floor that a call button asked for, a small
-- step at a time, and records where it stands once it arrives.
local BOTTOM = 0.25
local TOP = 8.0
local SPEED = 4
local STEP = 0.03

local car = script.parent
local elevator = world:WaitForChild("Elevator", 5)
if elevator == nil then
  output.print("main: no Elevator model")
  return
end
local target = elevator:WaitForChild("TargetFloor", 5)
local current = elevator:WaitForChild("CurrentFloor", 5)
local moving = false

while true do
  local goal = BOTTOM
  if target.value == 2 then
    goal = TOP
  end
  local p = car.pos
  local dy = goal - p.y
  if math.abs(dy) <= SPEED * STEP then
    if moving then
      car.setpos(p.x, goal, p.z)
      current.value = target.value
      moving = false
      output.print("main: arrived at floor " .. target.value)
    end
  else
    moving = true
    local dir = 1
    if dy < 0 then
      dir = -1
    end
    car.setpos(p.x, p.y + dir * SPEED * STEP, p.z)
  end
  wait(STEP)
end
