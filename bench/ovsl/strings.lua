-- String building: concatenation of numbers and texts.
local last = ""
local count = 0
for round = 0, 11999 do
   local s = ""
   for i = 0, 99 do
      s = s .. i .. ","
   end
   if s == last then
      count = count + 1
   end
   last = s
end
print(count)
print(last)
