// The ordered index behind object, alarm and job lookups: two sorted copies swapped atomically,
// readers without locks, one writer applying each change to both, and the bulk load of start-up.
#include "ovcore-kernel-index.h"

#include "index-copies.h"

#include <algorithm>

// Arrays grow by this many entries at a time.
static constexpr uint64_t INDEX_GROWTH = 1024;

static INDEX_HEAD *CreateIndexHead()
{
   INDEX_HEAD *head = new INDEX_HEAD;
   head->elements = nullptr;
   head->size = 0;
   head->allocated = 0;
   head->maxKey = 0;
   head->writerLock.store(0);
   return head;
}

static void DestroyIndexHead(INDEX_HEAD *head)
{
   free(head->elements);
   delete head;
}

static void SortElements(INDEX_HEAD *index)
{
   std::sort(index->elements, index->elements + index->size, [](const INDEX_ELEMENT &a, const INDEX_ELEMENT &b) { return a.key < b.key; });
   index->maxKey = (index->size > 0) ? index->elements[index->size - 1].key : 0;
}

static void EnsureCapacity(INDEX_HEAD *index, uint64_t capacity)
{
   if (index->allocated >= capacity)
      return;
   index->elements = MemReallocArray(index->elements, capacity);
   index->allocated = capacity;
}

// Appends; keeps the array sorted (a key below maxKey costs a full sort).
static void AppendElement(INDEX_HEAD *index, uint64_t key, void *object)
{
   if (index->size == index->allocated)
      EnsureCapacity(index, index->allocated + INDEX_GROWTH);
   index->elements[index->size++] = {key, object};
   if (key < index->maxKey)
      SortElements(index);
   else
      index->maxKey = key;
}

static void RemoveElementAt(INDEX_HEAD *index, int64_t position)
{
   memmove(&index->elements[position], &index->elements[position + 1], (index->size - position - 1) * sizeof(INDEX_ELEMENT));
   index->size--;
   index->maxKey = (index->size > 0) ? index->elements[index->size - 1].key : 0;
}

static void FreeElements(INDEX_HEAD *index)
{
   MemFreeAndNull(index->elements);
   index->size = 0;
   index->allocated = 0;
   index->maxKey = 0;
}

AbstractIndexBase::AbstractIndexBase(Ownership owner)
    : m_valueDestructor([](void *value, AbstractIndexBase *) { free(value); }), m_primary(nullptr), m_secondary(CreateIndexHead()),
      m_owner(owner == Ownership::True), m_startupMode(false), m_dirty(false)
{
   m_primary.exchange(CreateIndexHead());
}

AbstractIndexBase::~AbstractIndexBase()
{
   INDEX_HEAD *primary = m_primary.load();
   if (m_owner)
   {
      for (uint64_t i = 0; i < primary->size; i++)
         destroyValue(primary->elements[i].object);
   }
   DestroyIndexHead(primary);
   DestroyIndexHead(m_secondary);
}

void AbstractIndexBase::destroyValue(void *value)
{
   if (m_owner && value != nullptr)
      m_valueDestructor(value, this);
}

INDEX_HEAD *AbstractIndexBase::acquireIndex() const
{
   return EnterActiveCopy(m_primary);
}

void AbstractIndexBase::swapAndWait()
{
   SwapCopiesAndWait(m_primary, m_secondary);
}

int64_t AbstractIndexBase::findElement(const INDEX_HEAD *index, uint64_t key)
{
   if (index->size == 0 || key < index->elements[0].key || key > index->maxKey)
      return -1;
   // Signed bounds: hi goes below zero when the key sorts before element 1.
   int64_t lo = 0, hi = static_cast<int64_t>(index->size) - 1;
   while (lo < hi)
   {
      int64_t mid = (lo + hi) >> 1;
      uint64_t midKey = index->elements[mid].key;
      if (key == midKey)
         return mid;
      if (key > midKey)
         lo = mid + 1;
      else
         hi = mid - 1;
   }
   return (hi >= 0 && index->elements[hi].key == key) ? hi : -1;
}

void AbstractIndexBase::sortStartupCopy()
{
   SortElements(m_primary.load());
   m_dirty = false;
}

void AbstractIndexBase::prepareRead()
{
   if (m_startupMode && m_dirty)
      sortStartupCopy();
}

void AbstractIndexBase::setStartupMode(bool mode)
{
   if (mode == m_startupMode)
      return;
   m_startupMode = mode;
   m_dirty = false;
   if (mode)
   {
      INDEX_HEAD *primary = m_primary.load();
      for (uint64_t i = 0; i < primary->size; i++)
         m_startupKeys.insert(primary->elements[i].key);
      return;
   }

   m_startupKeys = std::unordered_set<uint64_t>();
   INDEX_HEAD *primary = m_primary.load();
   SortElements(primary);
   FreeElements(m_secondary);
   if (primary->allocated > 0)
   {
      m_secondary->elements = static_cast<INDEX_ELEMENT *>(calloc(primary->allocated, sizeof(INDEX_ELEMENT)));
      memcpy(m_secondary->elements, primary->elements, primary->size * sizeof(INDEX_ELEMENT));
   }
   m_secondary->size = primary->size;
   m_secondary->allocated = primary->allocated;
   m_secondary->maxKey = primary->maxKey;
}

bool AbstractIndexBase::putStartup(uint64_t key, void *object)
{
   // A duplicate in start-up data means two records claim one key; the first
   // one stays and the caller decides what to do with the other.
   if (!m_startupKeys.insert(key).second)
      return true;
   INDEX_HEAD *index = m_primary.load();
   if (index->size == index->allocated)
      EnsureCapacity(index, index->allocated + INDEX_GROWTH);
   index->elements[index->size++] = {key, object};
   if (key < index->maxKey)
      m_dirty = true;
   else
      index->maxKey = key;
   return false;
}

bool AbstractIndexBase::put(uint64_t key, void *object)
{
   if (m_startupMode)
      return putStartup(key, object);

   LockGuard lock(m_writerLock);
   int64_t position = findElement(m_secondary, key);
   bool replace = (position != -1);
   void *oldValue = nullptr;
   if (replace)
   {
      oldValue = m_secondary->elements[position].object;
      m_secondary->elements[position].object = object;
   }
   else
   {
      AppendElement(m_secondary, key, object);
   }

   swapAndWait();

   INDEX_HEAD *primary = m_primary.load();
   if (replace)
   {
      m_secondary->elements[position].object = object;
      destroyValue(oldValue);
   }
   else
   {
      EnsureCapacity(m_secondary, primary->allocated);
      if (key < m_secondary->maxKey)
         memcpy(m_secondary->elements, primary->elements, primary->size * sizeof(INDEX_ELEMENT));
      else
         m_secondary->elements[m_secondary->size] = {key, object};
      m_secondary->size = primary->size;
      m_secondary->maxKey = primary->maxKey;
   }
   m_secondary->writerLock.fetch_sub(1);
   return replace;
}

void AbstractIndexBase::removeStartup(uint64_t key)
{
   prepareRead();
   INDEX_HEAD *index = m_primary.load();
   int64_t position = findElement(index, key);
   if (position == -1)
      return;
   destroyValue(index->elements[position].object);
   RemoveElementAt(index, position);
   m_startupKeys.erase(key);
}

void AbstractIndexBase::remove(uint64_t key)
{
   if (m_startupMode)
   {
      removeStartup(key);
      return;
   }

   LockGuard lock(m_writerLock);
   int64_t position = findElement(m_secondary, key);
   if (position == -1)
      return;
   RemoveElementAt(m_secondary, position);

   swapAndWait();

   destroyValue(m_secondary->elements[position].object);
   RemoveElementAt(m_secondary, position);
   m_secondary->writerLock.fetch_sub(1);
}

void AbstractIndexBase::clear()
{
   LockGuard lock(m_writerLock);
   FreeElements(m_secondary);

   swapAndWait();

   for (uint64_t i = 0; i < m_secondary->size; i++)
      destroyValue(m_secondary->elements[i].object);
   FreeElements(m_secondary);
   m_secondary->writerLock.fetch_sub(1);
   m_startupKeys.clear();
}

void *AbstractIndexBase::get(uint64_t key)
{
   void *result = nullptr;
   read(key, [&result](void *value) { result = value; });
   return result;
}

IntegerArray<uint64_t> AbstractIndexBase::keys()
{
   prepareRead();
   INDEX_HEAD *index = acquireIndex();
   IntegerArray<uint64_t> result(static_cast<int>(index->size), 128);
   for (uint64_t i = 0; i < index->size; i++)
      result.add(index->elements[i].key);
   releaseIndex(index);
   return result;
}

uint64_t AbstractIndexBase::size()
{
   INDEX_HEAD *index = acquireIndex();
   uint64_t size = index->size;
   releaseIndex(index);
   return size;
}

void *AbstractIndexBase::find(bool (*comparator)(void *, void *), void *context)
{
   return find([comparator, context](void *value) { return comparator(value, context); });
}

void *AbstractIndexBase::find(std::function<bool(void *)> comparator)
{
   void *result = nullptr;
   visit(
       [&](void *value)
       {
          if (!comparator(value))
             return true;
          result = value;
          return false;
       });
   return result;
}

void AbstractIndexBase::findAll(StructArray<void *> *resultSet, bool (*comparator)(void *, void *), void *context)
{
   findAll(resultSet, [comparator, context](void *value) { return comparator(value, context); });
}

void AbstractIndexBase::findAll(StructArray<void *> *resultSet, std::function<bool(void *)> comparator)
{
   visit(
       [&](void *value)
       {
          if (comparator(value))
             resultSet->add(value);
          return true;
       });
}

void AbstractIndexBase::forEach(EnumerationCallbackResult (*callback)(void *, void *), void *context)
{
   forEach([callback, context](void *value) { return callback(value, context); });
}

void AbstractIndexBase::forEach(std::function<EnumerationCallbackResult(void *)> callback)
{
   visit([&](void *value) { return callback(value) == EnumerationCallbackResult::CONTINUE; });
}
