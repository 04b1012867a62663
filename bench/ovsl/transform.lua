-- A transformation as the server runs one on each collected value: a number
-- in, a number out, called a million times.
local function transform(raw)
   if raw < 0 then
      return 0
   end
   return raw * 8 / 1000.0 + raw % 7
end

local sum = 0.0
for i = 0, 999999 do
   sum = sum + transform(i)
end
print(math.tointeger(math.floor(sum)))
