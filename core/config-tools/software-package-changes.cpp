// The differences between two software inventories of a node.
#include "ovcore-config-tools-software-package.h"

// Identity is name plus user, without the version, so a version change can be seen as an update.
// The same program installed for two users counts as two packages.
static bool IsSamePackage(const SoftwarePackage &a, const SoftwarePackage &b)
{
   return a.getName().equals(b.getName()) && a.getUserName().equals(b.getUserName());
}

// Returns the first match only, which may be another version than the one sought. The pointer
// still belongs to the list.
static const SoftwarePackage *FindSamePackage(const ObjectArray<SoftwarePackage> &list, const SoftwarePackage &package)
{
   for (const SoftwarePackage *candidate : list)
      if (IsSamePackage(*candidate, package))
         return candidate;
   return nullptr;
}

static bool HoldsExactPackage(const ObjectArray<SoftwarePackage> &list, const SoftwarePackage &package)
{
   for (const SoftwarePackage *candidate : list)
      if (IsSamePackage(*candidate, package) && candidate->getVersion().equals(package.getVersion()))
         return true;
   return false;
}

// Several versions of one package installed side by side sit next to each
// other in a sorted list.
static bool HasSideBySideVersion(const ObjectArray<SoftwarePackage> &list, int index)
{
   const SoftwarePackage &package = *list.get(index);
   return ((index > 0) && IsSamePackage(*list.get(index - 1), package)) ||
          ((index + 1 < list.size()) && IsSamePackage(*list.get(index + 1), package));
}

// The result does not own its entries: they point into both input lists, which must outlive it.
// The change codes are written to the packages of those lists. An update from 1.0 to 2.0 adds two
// entries, the new package first and then the old, both marked as updated.
ObjectArray<SoftwarePackage> *CalculatePackageChanges(ObjectArray<SoftwarePackage> *oldList, ObjectArray<SoftwarePackage> *newList)
{
   auto changes = new ObjectArray<SoftwarePackage>(16, 16, Ownership::False);
   for (int i = 0; i < oldList->size(); i++)
   {
      SoftwarePackage *old = oldList->get(i);
      auto current = const_cast<SoftwarePackage *>(FindSamePackage(*newList, *old));
      // The second test is needed because current is just the first match. With 1.0 and 2.0 in the
      // new list and an old 2.0, current is 1.0, yet the old package is still installed and
      // unchanged.
      if ((current != nullptr) && (current->getVersion().equals(old->getVersion()) || HoldsExactPackage(*newList, *old)))
         continue;
      // With versions side by side there is no single predecessor. Old 1.0 and 2.0 against new 3.0
      // gives two removals here and one addition in the second loop.
      if ((current == nullptr) || HasSideBySideVersion(*oldList, i))
      {
         old->setChangeCode(PACKAGE_CHANGE_REMOVED);
         changes->add(old);
         continue;
      }
      current->setChangeCode(PACKAGE_CHANGE_UPDATED);
      old->setChangeCode(PACKAGE_CHANGE_UPDATED);
      changes->add(current);
      changes->add(old);
   }
   for (SoftwarePackage *package : *newList)
   {
      // Depends on the marks set by the first loop: a package marked as updated is already in the
      // result and must not be added again.
      if ((package->getChangeCode() != PACKAGE_CHANGE_UPDATED) && !HoldsExactPackage(*oldList, *package))
      {
         package->setChangeCode(PACKAGE_CHANGE_ADDED);
         changes->add(package);
      }
   }
   return changes;
}
