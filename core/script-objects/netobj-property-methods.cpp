// The property setters of the script class "NetObj": name, alias, name on map, comments,
// category, location, map image and postal address. Each needs the right to modify the object
// (comments: to edit comments) before its arguments are looked at.
#include "netobj-methods.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-categories.h"

#include <ovdb.h>
#include <ovsl-netclasses.h>

#include <cwchar>

namespace
{
// Comments that begin with it are Markdown; it is stored as part of the text.
constexpr wchar_t MARKDOWN_MARKER[] = L"{\x7F}";
// Counts the opening brace, the 0x7F character and the closing brace. It must change together with
// the marker, since it bounds both the comparison and the cut.
constexpr size_t MARKDOWN_MARKER_LENGTH = 3;
constexpr wchar_t NULL_GUID_TEXT[] = L"00000000-0000-0000-0000-000000000000";

// Lets a missing value be logged as an empty string. The pointer belongs to the SharedString, so
// it may be used only while that one lives.
const wchar_t *TextOf(const SharedString &text)
{
   return text.isNull() ? L"" : text.cstr();
}

// The handler runs once the right is granted and its single argument is text.
template <int (*set)(NetObj &, const wchar_t *, OVSL_Value **, OVSL_VM *)>
int WithText(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   // The setters plugged in here need no checks of their own, since a refusal or a wrong type
   // returns before they run. The right comes first: without it the result is false even for a
   // wrong argument.
   NetObj &target = TargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, target))
      return Refuse(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   return set(target, argv[0]->getValueAsCString(), result, vm);
}

int Rename(NetObj &target, const wchar_t *name, OVSL_Value **result, OVSL_VM *vm)
{
   // A copy, because setName replaces the name and the audit record needs both. The new name is
   // read back from the object rather than taken from the argument.
   String oldName(target.getName());
   target.setName(name);
   vm->writeAuditLogWithValues(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), oldName.cstr(), target.getName(), 'T',
                               L"Object %ls renamed to %ls by script", oldName.cstr(), target.getName());
   return ReturnNull(vm, result);
}

// Works like Rename, but the old alias may be missing and so goes through TextOf. The new value in
// the record is the argument itself.
int SetAlias(NetObj &target, const wchar_t *alias, OVSL_Value **result, OVSL_VM *vm)
{
   SharedString previous = target.getAlias();
   target.setAlias(alias);
   vm->writeAuditLogWithValues(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), TextOf(previous), alias, 'T',
                               L"Alias of object %ls changed by script", target.getName());
   return ReturnNull(vm, result);
}

int SetNameOnMap(NetObj &target, const wchar_t *name, OVSL_Value **result, OVSL_VM *vm)
{
   // Fetched before the change and held until the record is written, so the old text is still at
   // hand after the setter has run.
   SharedString previous = target.getNameOnMap();
   target.setNameOnMap(name);
   vm->writeAuditLogWithValues(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), TextOf(previous), name, 'T',
                               L"Name on map of object %ls changed by script", target.getName());
   return ReturnNull(vm, result);
}

// The comparison stops at the end of a shorter text, so an empty string or a lone brace simply
// does not match.
bool HasMarkdownMarker(const wchar_t *text)
{
   return wcsncmp(text, MARKDOWN_MARKER, MARKDOWN_MARKER_LENGTH) == 0;
}

// The text with the marker added (markdown) or taken away.
String MarkedText(const wchar_t *text, bool markdown)
{
   // Text that already has the marker comes back unchanged, so setting the flag twice does not
   // double it.
   if (markdown)
      return HasMarkdownMarker(text) ? String(text) : String(MARKDOWN_MARKER) + text;
   // Skips the three marker characters: the marker followed by "abc" becomes "abc". Only one
   // marker is removed.
   return HasMarkdownMarker(text) ? String(text + MARKDOWN_MARKER_LENGTH) : String(text);
}

// setComments(comments[, markdown]): without a flag (or with a null one) the text is kept as given.
int SetComments(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_EDIT_COMMENTS, target))
      return Refuse(vm, result);
   // The method table sets no fixed count for this method, so this test must come before argv[0]
   // is read.
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!IsOptionalText(argv[0]))
      return OVSL_ERR_NOT_STRING;

   const wchar_t *text = OptionalTextOf(argv[0]);
   // A null argument becomes empty text. If the flag is then true, the stored comment is the
   // marker alone.
   String comments((text != nullptr) ? text : L"");
   if ((argc == 2) && !argv[1]->isNull())
      comments = MarkedText(comments.cstr(), argv[1]->isTrue());
   SharedString previous = target.getComments();
   target.setComments(comments.cstr());
   // The new value is read back from the object. The temporary SharedString lives until the whole
   // call has ended, so the pointer from TextOf stays valid during it.
   vm->writeAuditLogWithValues(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), TextOf(previous), TextOf(target.getComments()), 'T',
                               L"Comments of object %ls changed by script", target.getName());
   return ReturnNull(vm, result);
}

// A whole number names the category by identifier, any other text by name.
int SetCategory(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, target))
      return Refuse(vm, result);
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   std::shared_ptr<ObjectCategory> category = argv[0]->isInteger() ? GetObjectCategory(argv[0]->getValueAsUInt32())
                                                                     : FindObjectCategoryByName(argv[0]->getValueAsCString());
   // An unknown category gives false and leaves the object as it was.
   if (category == nullptr)
      return Refuse(vm, result);
   target.setCategoryId(category->id);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), L"Category of object %ls set to \"%ls\" by script", target.getName(),
                     category->name);
   *result = vm->createValue(true);
   return OVSL_ERR_SUCCESS;
}

int SetGeoLocation(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, target))
      return Refuse(vm, result);
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   OVSL_Object *location = argv[0]->getValueAsObject();
   // The class must be settled before the cast below: a static cast checks nothing at run time, so
   // data of another class would be read as a GeoLocation.
   if (wcscmp(location->getClass()->getName(), L"GeoLocation") != 0)
      return OVSL_ERR_BAD_CLASS;
   const GeoLocation &value = *static_cast<const GeoLocation *>(location->getData());
   target.setGeoLocation(value);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), L"Geolocation of object %ls set to %ls %ls by script", target.getName(),
                     value.getLatitudeAsString(), value.getLongitudeAsString());
   return ReturnNull(vm, result);
}

// Clearing means storing a default-constructed GeoLocation over the old one.
int ClearGeoLocation(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, target))
      return Refuse(vm, result);
   target.setGeoLocation(GeoLocation());
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), L"Geolocation of object %ls cleared by script", target.getName());
   return ReturnNull(vm, result);
}

// The library image whose GUID or name (either case) is the text; false when none is found or
// the database cannot tell.
bool FindLibraryImage(const wchar_t *guidOrName, uuid *image)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // Both sides are upper-cased in the query, so case does not matter. If several rows match, row
   // 0 is taken, and the query sets no order among them.
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT guid FROM images WHERE upper(guid)=upper(?) OR upper(name)=upper(?)");
   bool found = false;
   if (stmt != nullptr)
   {
      // The same text fills both placeholders; it is the caller's buffer and outlives the
      // statement.
      DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, guidOrName, DB_BIND_STATIC);
      DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, guidOrName, DB_BIND_STATIC);
      db_result_t *rows = DBSelectPrepared(stmt);
      if (rows != nullptr)
      {
         found = DBGetNumRows(rows) > 0;
         if (found)
            *image = DBGetFieldGUID(rows, 0, 0);
         DBFreeResult(rows);
      }
      DBFreeStatement(stmt);
   }
   // Reached on every path, also when the statement could not be prepared or the query failed, so
   // the pool gets its connection back.
   DBConnectionPoolReleaseConnection(hdb);
   return found;
}

// setMapImage(image): null or the null GUID clears it.
int SetMapImage(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, target))
      return Refuse(vm, result);
   if (!IsOptionalText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   uuid image;
   const wchar_t *text = OptionalTextOf(argv[0]);
   // The order matters: null must be ruled out before wcscmp, and the lookup runs only for real
   // text. For null and the null GUID, image keeps its default-constructed value, which is then
   // set.
   if ((text != nullptr) && (wcscmp(text, NULL_GUID_TEXT) != 0) && !FindLibraryImage(text, &image))
      return Refuse(vm, result);
   target.setMapImage(image);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), L"Map image of object %ls set to %ls by script", target.getName(),
                     image.toString().cstr());
   *result = vm->createValue(true);
   return OVSL_ERR_SUCCESS;
}

// setPostalAddress(country, region, city, district, streetAddress, postcode): null leaves a part out.
int SetPostalAddress(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, target))
      return Refuse(vm, result);
   // All six are checked before one is used, so a wrong type in the last leaves the old address
   // whole. The bound must agree with the count in the method table.
   for (int i = 0; i < 6; i++)
      if (!IsOptionalText(argv[i]))
         return OVSL_ERR_NOT_STRING;
   target.setPostalAddress(PostalAddress(OptionalTextOf(argv[0]), OptionalTextOf(argv[1]), OptionalTextOf(argv[2]), OptionalTextOf(argv[3]),
                                         OptionalTextOf(argv[4]), OptionalTextOf(argv[5])));
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), L"Postal address of object %ls changed by script", target.getName());
   return ReturnNull(vm, result);
}

// Rows with WithText wrap setters that take ready text; the other handlers check the right and
// their arguments themselves.
const NetObjMethod s_propertyMethods[] = {
    {"clearGeoLocation", ClearGeoLocation, 0},
    {"rename", WithText<Rename>, 1},
    {"setAlias", WithText<SetAlias>, 1},
    {"setCategory", SetCategory, 1},
    {"setComments", SetComments, -1},
    {"setGeoLocation", SetGeoLocation, 1},
    {"setMapImage", SetMapImage, 1},
    {"setNameOnMap", WithText<SetNameOnMap>, 1},
    {"setPostalAddress", SetPostalAddress, 6},
};
} // namespace

NetObjMethodGroup NetObjPropertyMethods()
{
   return GroupOf(s_propertyMethods);
}
