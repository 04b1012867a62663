// The index reads of a module, for the tests of readers in modules.
#include "module-index-reads.h"

// Runs the chosen kind of index read and reduces its result to a count, 1 or 0 for the look-ups
// and the number of objects for the walks, so that a caller can check them all alike.
int ReadIndexInModule(ObjectIndex &index, ModuleIndexRead read, uint64_t key)
{
   switch (read)
   {
      case ModuleIndexRead::GET:
         return (index.get(key) != nullptr) ? 1 : 0;
      case ModuleIndexRead::READ_VALUE:
         return index.readValue(key, [](NetObj *) {}) ? 1 : 0;
      case ModuleIndexRead::FIND:
         // Compares the object's own id, so it agrees with GET only in an index keyed by object
         // id.
         return (index.find([key](NetObj *object) { return object->getId() == key; }) != nullptr) ? 1 : 0;
      case ModuleIndexRead::FIND_ALL:
      {
         ObjectArray<NetObj> found;
         index.findAll(&found, [](NetObj *) { return true; });
         return found.size();
      }
      case ModuleIndexRead::FOR_EACH:
      {
         int count = 0;
         index.forEach(
             [&count](NetObj *)
             {
                count++;
                return EnumerationCallbackResult::CONTINUE;
             });
         return count;
      }
      case ModuleIndexRead::GET_ALL:
         return static_cast<int>(index.getAll().size());
   }
   // Each named read has returned by now; -1 cannot be mistaken for a count.
   return -1;
}
