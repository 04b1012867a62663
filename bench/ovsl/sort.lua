-- Sorting an array in place: quicksort, then insertion sort.
local data = {}
local seed = 12345

local function fill(n)
   for i = 1, n do
      seed = (seed * 1103515245 + 12345) % 2147483648
      data[i] = seed % 100000
   end
end

local function quicksort(lo, hi)
   while lo < hi do
      local pivot = data[(lo + hi) // 2]
      local i, j = lo, hi
      while i <= j do
         while data[i] < pivot do
            i = i + 1
         end
         while data[j] > pivot do
            j = j - 1
         end
         if i <= j then
            data[i], data[j] = data[j], data[i]
            i = i + 1
            j = j - 1
         end
      end
      if j - lo < hi - i then
         quicksort(lo, j)
         lo = i
      else
         quicksort(i, hi)
         hi = j
      end
   end
end

local function insertionSort(n)
   for i = 2, n do
      local v = data[i]
      local j = i - 1
      while j >= 1 and data[j] > v do
         data[j + 1] = data[j]
         j = j - 1
      end
      data[j + 1] = v
   end
end

local function checksum(n)
   local sum = 0
   for i = 1, n do
      if i > 1 and data[i - 1] > data[i] then
         return -1
      end
      sum = (sum * 31 + data[i]) % 1000000007
   end
   return sum
end

fill(200000)
quicksort(1, 200000)
print(checksum(200000))
data = {}
fill(2500)
insertionSort(2500)
print(checksum(2500))
