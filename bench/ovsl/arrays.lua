-- Array element work: stores, reads by index, loops over elements.
local a = {}
local total = 0
for round = 0, 59 do
   for i = 0, 49999 do
      a[i] = i * 2 + round
   end
   for i = 0, 49999 do
      total = total + a[i] % 10
   end
   for i = 0, #a do
      total = total + (a[i] & 3)
   end
end
print(total)
