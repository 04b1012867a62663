-- Hash map work: stores and reads under built text keys.
local h = {}
local size = 0
local total = 0
for i = 0, 399999 do
   h["k" .. (i % 5000)] = i
end
for _ in pairs(h) do
   size = size + 1
end
for i = 0, 399999 do
   total = total + h["k" .. (i % 5000)] % 7
end
print(size)
print(total)
