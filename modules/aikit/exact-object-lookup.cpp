// The exact look-up behind the changing skills: by identifier first, then
// by the whole name; near names only come back as candidates. A second
// object of a request is held to the rights on the first.
#include "aikit.h"
#include "exact-object-lookup.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-class-index.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <cstdlib>
#include <cwchar>

namespace
{
constexpr double CANDIDATE_SIMILARITY = 0.8;
constexpr int CANDIDATE_LIMIT = 10;
constexpr size_t QUOTED_NAME_LIMIT = 255;

bool IsOfClass(const NetObj &object, int objectClass)
{
   return (objectClass == -1) || (object.getObjectClass() == objectClass);
}

std::unique_ptr<SharedObjectArray<NetObj>> ObjectsOfClass(int objectClass, const std::function<bool(NetObj *)> &filter)
{
   return ObjectIndexOfClass(objectClass).getObjects(
       [&](NetObj *object) { return !object->isDeleted() && IsOfClass(*object, objectClass) && filter(object); });
}

std::string CandidateList(const SharedObjectArray<NetObj> &objects, uint32_t userId)
{
   std::string list;
   int listed = 0;
   for (int i = 0; (i < objects.size()) && (listed < CANDIDATE_LIMIT); i++)
   {
      NetObj *object = objects.get(i);
      if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ))
         continue;
      if (listed++ > 0)
         list += ", ";
      list += "\"" + WideToUTF8(object->getName()) + "\" (" + object->getObjectClassNameA() + " [" + std::to_string(object->getId()) + "])";
   }
   return list;
}

std::string QuotedName(const char *text)
{
   std::string name = text;
   CutUTF8(&name, QUOTED_NAME_LIMIT);
   return "\"" + name + "\"";
}

std::string FindByName(const char *text, int objectClass, uint32_t userId, const char *notFound, std::shared_ptr<NetObj> *object)
{
   std::wstring name = UTF8ToWide(text);
   std::unique_ptr<SharedObjectArray<NetObj>> named =
       ObjectsOfClass(objectClass, [&name](NetObj *candidate) { return wcscasecmp(candidate->getName(), name.c_str()) == 0; });
   if (named->size() == 1)
   {
      *object = named->getShared(0);
      return std::string();
   }
   if (named->size() > 1)
   {
      std::string candidates = CandidateList(*named, userId);
      if (!candidates.empty())
         return Refusal("Several objects are named " + QuotedName(text) + ": " + candidates + "; repeat the call with the object ID");
      return Refusal(notFound);
   }
   std::unique_ptr<SharedObjectArray<NetObj>> similar = ObjectsOfClass(
       objectClass, [&name](NetObj *candidate) { return FuzzyMatchStringsIgnoreCase(name.c_str(), candidate->getName(), CANDIDATE_SIMILARITY); });
   std::string candidates = CandidateList(*similar, userId);
   if (candidates.empty())
      return Refusal(notFound);
   return Refusal(std::string(notFound) + ": no object is named exactly " + QuotedName(text) + "; candidates: " + candidates +
                  "; repeat the call with the exact name or the object ID");
}
} // namespace

std::string FindExactObject(json_t *arguments, const char *member, int objectClass, uint32_t userId, const char *notFound,
                            std::shared_ptr<NetObj> *object)
{
   object->reset();
   json_t *value = json_object_get(arguments, member);
   if (json_is_integer(value))
   {
      json_int_t id = json_integer_value(value);
      if ((id > 0) && (id <= static_cast<json_int_t>(UINT32_MAX)))
         *object = FindObjectById(static_cast<uint32_t>(id), objectClass);
      return (*object != nullptr) ? std::string() : Refusal(notFound);
   }
   const char *text = json_string_value(value);
   if ((text == nullptr) || (*text == 0))
      return Refusal(notFound);
   char *end;
   unsigned long long id = strtoull(text, &end, 0);
   if ((*end == 0) && (id <= UINT32_MAX))
   {
      *object = FindObjectById(static_cast<uint32_t>(id), objectClass);
      if (*object != nullptr)
         return std::string();
   }
   return FindByName(text, objectClass, userId, notFound, object);
}

std::string FindSecondObject(json_t *arguments, const char *member, int objectClass, uint32_t userId, uint64_t rights,
                             const char *notFound, std::shared_ptr<NetObj> *object)
{
   std::string refusal = FindExactObject(arguments, member, objectClass, userId, notFound, object);
   if (!refusal.empty())
      return refusal;
   if ((*object)->checkAccessRights(userId, rights))
      return std::string();
   object->reset();
   return Refusal(AI_ACCESS_DENIED);
}
