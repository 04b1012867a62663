-- Arithmetic loops over integers and reals.
local sum = 0
for i = 0, 11999999 do
   sum = sum + (i * 7 + 3) % 1013
   if (i & 15) == 0 then
      sum = sum - i // 3
   end
end
local x = 0.0
for i = 1, 4000000 do
   x = x + 1.0 / i
end
print(sum)
print(math.floor(x * 1000000))
