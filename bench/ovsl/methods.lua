-- Method calls on built-in objects: arrays and hash maps.
local total = 0
for round = 0, 999 do
   local a = {}
   for i = 0, 999 do
      table.insert(a, i)
   end
   while #a > 0 do
      total = total + table.remove(a)
   end
end
local h = {}
for i = 0, 999 do
   h["k" .. i] = i
end
local hits = 0
for round = 0, 999 do
   for i = 0, 999, 3 do
      local k = "k" .. i
      if h[k] ~= nil then
         hits = hits + h[k]
         h[k] = nil
      end
   end
   for i = 0, 999, 3 do
      h["k" .. i] = i
   end
end
print(total)
print(hits)
