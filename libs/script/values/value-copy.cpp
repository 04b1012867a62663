// Copying values between value managers, with an explicit stack so that
// nesting of any depth costs heap, not thread stack.
#include "value-copy.h"
#include "container-cursor.h"
#include <unordered_map>

namespace
{
// A container of the source and the copy being filled from it.
struct CopyFrame
{
   OVSLContainerCursor source;
   OVSL_Value *target;

   CopyFrame(const OVSL_Value *source, OVSL_Value *target) : source(source), target(target) {}
};

class Copier
{
 public:
   Copier(OVSL_ValueManager *target, bool detach) : m_target(target), m_detach(detach) {}

   OVSL_Value *copy(const OVSL_Value *source)
   {
      if (!rebuilds(source))
         return m_target->createValue(source);
      OVSL_Value *root = openCopy(source);
      try
      {
         while (!m_stack.empty())
            step();
      }
      catch (...)
      {
         m_target->releaseValue(root);
         throw;
      }
      return root;
   }

 private:
   OVSL_ValueManager *m_target;
   bool m_detach;
   std::vector<CopyFrame> m_stack;
   // Each container of the source is rebuilt once: one that the source
   // shares between places is shared by the copy too.
   std::unordered_map<const void *, OVSL_Value *> m_copies;

   static const void *containerOf(const OVSL_Value *value)
   {
      return value->isArray() ? static_cast<const void *>(value->getValueAsArray()) : value->getValueAsHashMap();
   }

   bool rebuilds(const OVSL_Value *value) const
   {
      const OVSL_Array *array = value->getValueAsArray();
      if (array != nullptr)
         return m_detach || array->getValueManager() != m_target;
      const OVSL_HashMap *hashMap = value->getValueAsHashMap();
      return hashMap != nullptr && (m_detach || hashMap->getValueManager() != m_target);
   }

   // An empty container of the target, filled as the walk reaches it.
   OVSL_Value *openCopy(const OVSL_Value *source)
   {
      OVSL_Value *copy = source->isArray() ? m_target->createValue(new OVSL_Array(m_target)) : m_target->createValue(new OVSL_HashMap(m_target));
      m_copies.emplace(containerOf(source), copy);
      m_stack.emplace_back(source, copy);
      return copy;
   }

   OVSL_Value *copyOfElement(const OVSL_Value *element)
   {
      if (!rebuilds(element))
         return m_target->createValue(element);
      auto done = m_copies.find(containerOf(element));
      if (done != m_copies.end())
         return m_target->createValue(static_cast<const OVSL_Value *>(done->second));
      return openCopy(element);
   }

   void step()
   {
      CopyFrame &frame = m_stack.back();
      if (frame.source.atEnd())
      {
         m_stack.pop_back();
         return;
      }
      const OVSLContainerCursor &cursor = frame.source;
      OVSL_Value *target = frame.target;
      int32_t index = (cursor.array != nullptr) ? cursor.index() : 0;
      const wchar_t *key = (cursor.array != nullptr) ? nullptr : cursor.key();
      const OVSL_Value *element = cursor.element();
      frame.source.position++;
      // May open a frame, which moves the stack: the frame is not used after it.
      OVSL_Value *copy = copyOfElement(element);
      if (key == nullptr)
         target->getValueAsArray()->set(index, copy);
      else
         target->getValueAsHashMap()->set(key, copy);
   }
};
} // namespace

OVSL_Value *OVSLCopyValueInto(OVSL_ValueManager *target, const OVSL_Value *source)
{
   // Most values are no containers: no walk to set up.
   if (!source->isArray() && !source->isHashMap())
      return target->createValue(source);
   return Copier(target, false).copy(source);
}

OVSL_Value *OVSLDetachedCopy(OVSL_ValueManager *target, const OVSL_Value *source)
{
   return Copier(target, true).copy(source);
}
