// Arrays of the base library, as the rest of the system uses them:
//   ObjectArray<T>       pointers; an ownership flag decides whether the
//                        array deletes the objects it drops
//   SharedObjectArray<T> shared pointers
//   StructArray<T>       copies of plain records (memcpy-able)
//   IntegerArray<T>      integral values
// Index arguments are 0-based; an index out of range reads as null/zero and
// is ignored by modifiers. Not thread-safe: owners lock around them.
#pragma once

#include "ovtypes.h"
#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

template <typename T> class ObjectArray
{
   std::vector<T *> m_data;
   bool m_owner;

   void destroy(T *p)
   {
      if (m_owner)
         delete p;
   }
   bool valid(int index) const { return index >= 0 && static_cast<size_t>(index) < m_data.size(); }

public:
   explicit ObjectArray(int initial = 0, int grow = 16, Ownership owner = Ownership::False) : m_owner(owner == Ownership::True)
   {
      m_data.reserve(initial);
   }
   ObjectArray(const ObjectArray &) = delete;
   ObjectArray &operator=(const ObjectArray &) = delete;
   ObjectArray(ObjectArray &&src) noexcept : m_data(std::move(src.m_data)), m_owner(src.m_owner) {}
   ~ObjectArray() { clear(); }

   bool isOwner() const { return m_owner; }
   void setOwner(Ownership owner) { m_owner = (owner == Ownership::True); }

   int add(T *object)
   {
      m_data.push_back(object);
      return static_cast<int>(m_data.size()) - 1;
   }
   void addAll(const ObjectArray<T> &src)
   {
      m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
   }
   void insert(int index, T *object)
   {
      if (index >= 0 && static_cast<size_t>(index) <= m_data.size())
         m_data.insert(m_data.begin() + index, object);
   }
   T *get(int index) const { return valid(index) ? m_data[index] : nullptr; }
   T *first() const { return m_data.empty() ? nullptr : m_data.front(); }
   T *last() const { return m_data.empty() ? nullptr : m_data.back(); }
   int size() const { return static_cast<int>(m_data.size()); }
   bool isEmpty() const { return m_data.empty(); }
   int indexOf(const T *object) const
   {
      auto it = std::find(m_data.begin(), m_data.end(), object);
      return (it != m_data.end()) ? static_cast<int>(it - m_data.begin()) : -1;
   }
   bool contains(const T *object) const { return indexOf(object) != -1; }

   // Stores the object at the index, dropping the old one (deleted when owner).
   void set(int index, T *object)
   {
      if (valid(index))
      {
         destroy(m_data[index]);
         m_data[index] = object;
      }
      else if (index >= 0 && static_cast<size_t>(index) == m_data.size())
      {
         m_data.push_back(object);
      }
   }
   // Stores the object at the index without deleting the old one.
   void replace(int index, T *object)
   {
      if (valid(index))
         m_data[index] = object;
   }
   void remove(int index)
   {
      if (valid(index))
      {
         T *p = m_data[index];
         m_data.erase(m_data.begin() + index);
         destroy(p);
      }
   }
   bool remove(const T *object)
   {
      int index = indexOf(object);
      if (index == -1)
         return false;
      remove(index);
      return true;
   }
   // Removes without deleting; the caller takes the object.
   T *unlink(int index)
   {
      if (!valid(index))
         return nullptr;
      T *p = m_data[index];
      m_data.erase(m_data.begin() + index);
      return p;
   }
   bool unlink(const T *object)
   {
      int index = indexOf(object);
      if (index == -1)
         return false;
      m_data.erase(m_data.begin() + index);
      return true;
   }
   T *pop()
   {
      if (m_data.empty())
         return nullptr;
      T *p = m_data.back();
      m_data.pop_back();
      return p;
   }
   void clear()
   {
      if (m_owner)
         for (T *p : m_data)
            delete p;
      m_data.clear();
   }
   // Sorts with a comparator returning <0, 0, >0 (qsort style).
   template <typename Compare> void sort(Compare compare)
   {
      std::stable_sort(m_data.begin(), m_data.end(), [&](T *a, T *b) { return compare(a, b) < 0; });
   }
   template <typename Predicate> T *findElement(Predicate match) const
   {
      for (T *p : m_data)
         if (match(p))
            return p;
      return nullptr;
   }

   T **begin() { return m_data.data(); }
   T **end() { return m_data.data() + m_data.size(); }
   T *const *begin() const { return m_data.data(); }
   T *const *end() const { return m_data.data() + m_data.size(); }
};

template <typename T> class SharedObjectArray
{
   std::vector<std::shared_ptr<T>> m_data;

   bool valid(int index) const { return index >= 0 && static_cast<size_t>(index) < m_data.size(); }

public:
   explicit SharedObjectArray(int initial = 0, int grow = 16) { m_data.reserve(initial); }

   int add(const std::shared_ptr<T> &object)
   {
      m_data.push_back(object);
      return static_cast<int>(m_data.size()) - 1;
   }
   int add(std::shared_ptr<T> &&object)
   {
      m_data.push_back(std::move(object));
      return static_cast<int>(m_data.size()) - 1;
   }
   // An index past the end appends; a negative one does nothing.
   void insert(int index, const std::shared_ptr<T> &object)
   {
      if (index >= 0)
         m_data.insert(m_data.begin() + std::min(static_cast<size_t>(index), m_data.size()), object);
   }
   T *get(int index) const { return valid(index) ? m_data[index].get() : nullptr; }
   std::shared_ptr<T> getShared(int index) const { return valid(index) ? m_data[index] : std::shared_ptr<T>(); }
   int size() const { return static_cast<int>(m_data.size()); }
   bool isEmpty() const { return m_data.empty(); }
   int indexOf(const T *object) const
   {
      for (size_t i = 0; i < m_data.size(); i++)
         if (m_data[i].get() == object)
            return static_cast<int>(i);
      return -1;
   }
   bool contains(const T *object) const { return indexOf(object) != -1; }
   void set(int index, const std::shared_ptr<T> &object)
   {
      if (valid(index))
         m_data[index] = object;
   }
   void remove(int index)
   {
      if (valid(index))
         m_data.erase(m_data.begin() + index);
   }
   bool remove(const T *object)
   {
      int index = indexOf(object);
      if (index == -1)
         return false;
      remove(index);
      return true;
   }
   void clear() { m_data.clear(); }
   template <typename Compare> void sort(Compare compare)
   {
      std::stable_sort(m_data.begin(), m_data.end(),
                       [&](const std::shared_ptr<T> &a, const std::shared_ptr<T> &b) { return compare(a.get(), b.get()) < 0; });
   }

   auto begin() { return m_data.begin(); }
   auto end() { return m_data.end(); }
   auto begin() const { return m_data.begin(); }
   auto end() const { return m_data.end(); }
};

template <typename T> class StructArray
{
   static_assert(std::is_trivially_copyable<T>::value, "StructArray holds plain records");
   std::vector<T> m_data;

   bool valid(int index) const { return index >= 0 && static_cast<size_t>(index) < m_data.size(); }

public:
   explicit StructArray(int initial = 0, int grow = 16) { m_data.reserve(initial); }
   StructArray(const T *data, int count) : m_data(data, data + count) {}

   T *add(const T &element)
   {
      m_data.push_back(element);
      return &m_data.back();
   }
   T *add(const T *element) { return add(*element); }
   // A zero-filled element for the caller to fill in.
   T *addPlaceholder()
   {
      m_data.emplace_back();
      memset(static_cast<void *>(&m_data.back()), 0, sizeof(T));
      return &m_data.back();
   }
   T *get(int index) { return valid(index) ? &m_data[index] : nullptr; }
   const T *get(int index) const { return valid(index) ? &m_data[index] : nullptr; }
   int size() const { return static_cast<int>(m_data.size()); }
   bool isEmpty() const { return m_data.empty(); }
   void remove(int index)
   {
      if (valid(index))
         m_data.erase(m_data.begin() + index);
   }
   void clear() { m_data.clear(); }
   T *getBuffer() { return m_data.data(); }
   const T *getBuffer() const { return m_data.data(); }
   template <typename Compare> void sort(Compare compare)
   {
      std::stable_sort(m_data.begin(), m_data.end(), [&](const T &a, const T &b) { return compare(&a, &b) < 0; });
   }

   T *begin() { return m_data.data(); }
   T *end() { return m_data.data() + m_data.size(); }
   const T *begin() const { return m_data.data(); }
   const T *end() const { return m_data.data() + m_data.size(); }
};

template <typename T> class IntegerArray
{
   static_assert(std::is_integral<T>::value, "IntegerArray holds integers");
   std::vector<T> m_data;

   bool valid(int index) const { return index >= 0 && static_cast<size_t>(index) < m_data.size(); }

public:
   explicit IntegerArray(int initial = 0, int grow = 16) { m_data.reserve(initial); }

   int add(T value)
   {
      m_data.push_back(value);
      return static_cast<int>(m_data.size()) - 1;
   }
   void addAll(const IntegerArray<T> &src) { m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end()); }
   void insert(int index, T value)
   {
      if (index >= 0 && static_cast<size_t>(index) <= m_data.size())
         m_data.insert(m_data.begin() + index, value);
   }
   T get(int index) const { return valid(index) ? m_data[index] : 0; }
   void set(int index, T value)
   {
      if (valid(index))
         m_data[index] = value;
   }
   int size() const { return static_cast<int>(m_data.size()); }
   bool isEmpty() const { return m_data.empty(); }
   int indexOf(T value) const
   {
      auto it = std::find(m_data.begin(), m_data.end(), value);
      return (it != m_data.end()) ? static_cast<int>(it - m_data.begin()) : -1;
   }
   bool contains(T value) const { return indexOf(value) != -1; }
   void remove(int index)
   {
      if (valid(index))
         m_data.erase(m_data.begin() + index);
   }
   void clear() { m_data.clear(); }
   void sort() { std::sort(m_data.begin(), m_data.end()); }
   T *getBuffer() { return m_data.data(); }
   const T *getBuffer() const { return m_data.data(); }

   T *begin() { return m_data.data(); }
   T *end() { return m_data.data() + m_data.size(); }
   const T *begin() const { return m_data.data(); }
   const T *end() const { return m_data.data() + m_data.size(); }
};
