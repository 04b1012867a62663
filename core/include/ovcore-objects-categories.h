// Object categories: a flat, server-wide list of named categories with an
// icon and a map image, kept in memory and in table object_categories, that
// objects refer to by identifier. Every change reaches the client sessions
// on the channel "Core.Objects".
//
// Thread-safety: any thread. A change replaces the whole category, so a
// caller holding a reference keeps a consistent old copy.
#pragma once

#include <ovuuid.h>

#include <jansson.h>

#include <cstdint>
#include <memory>

class OVCPMessage;

#define MAX_OBJECT_CATEGORY_NAME 64

struct ObjectCategory
{
   uint32_t id;
   wchar_t name[MAX_OBJECT_CATEGORY_NAME];
   uuid icon;
   uuid mapImage;

   ObjectCategory(uint32_t categoryId, const wchar_t *categoryName, const uuid &iconImage, const uuid &mapImageId);

   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
   json_t *toJson() const;
};

// Null when no category has that identifier.
std::shared_ptr<ObjectCategory> GetObjectCategory(uint32_t id);
// The first category whose name equals name ignoring case; null when none.
std::shared_ptr<ObjectCategory> FindObjectCategoryByName(const wchar_t *name);

// Creates (id 0) or changes a category; the identifier used goes to
// categoryId. Client result codes.
uint32_t ModifyObjectCategory(uint32_t id, json_t *json, uint32_t *categoryId);
uint32_t ModifyObjectCategory(const OVCPMessage &request, uint32_t *categoryId);
// A category still used by objects is refused unless forceDelete, which
// takes it from them once its row is gone. Client result code.
uint32_t DeleteObjectCategory(uint32_t id, bool forceDelete);

// Every category from field 0x10000000 up, ten fields each, and their count.
void ObjectCategoriesToMessage(OVCPMessage *msg);
json_t *GetObjectCategoriesAsJson();
// Null when no category has that identifier.
json_t *GetObjectCategoryAsJson(uint32_t id);
