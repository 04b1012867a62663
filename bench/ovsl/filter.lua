-- A filter as the server runs one over a list of objects: walks an array of
-- 10,000 hash maps, a hundred times, and counts the entries that match.
local items = {}
for i = 0, 9999 do
   items[#items + 1] = {index = i, status = i % 5, speed = (i % 4 + 1) * 100, name = "if" .. i}
end
local matched = 0
for pass = 0, 99 do
   for _, item in ipairs(items) do
      if item.status == 0 and item.speed >= 200 and item.index > pass then
         matched = matched + 1
      end
   end
end
print(matched)
