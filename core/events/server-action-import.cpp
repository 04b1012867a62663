// Configuration import of actions, from the XML form and from export
// records: an action is found again by its GUID, else made new under a name
// no action has yet.
#include "server-actions.h"

#include "ovcore-events-import.h"
#include "ovcore-kernel-ids.h"

#include <ovconfig.h>
#include <ovjson.h>

#include <functional>

static const wchar_t *const IMPORT_ACTION_LABEL = L"ImportAction()";

// The imported fields of one form, written into the working record.
using ActionFieldReader = std::function<void(Action *)>;

// The working record: a copy of the action with the GUID when there is one
// (null when it is to be kept), else a new enabled one.
static std::shared_ptr<Action> ImportWorkingRecord(const wchar_t *name, const uuid &guid, bool overwrite, ImportContext *context,
                                                   uint32_t *code, bool *skip)
{
   std::shared_ptr<Action> existing = guid.isNull() ? nullptr : FindActionWithGuid(guid);
   if (existing != nullptr)
   {
      context->log(IMPORT_LOG_INFO, IMPORT_ACTION_LABEL,
                   overwrite ? L"Found existing action \"%ls\" with GUID %ls" : L"Found existing action \"%ls\" with GUID %ls (skipping)",
                   existing->name, guid.toString().cstr());
      *skip = !overwrite;
      if (!overwrite)
         return nullptr;
      auto working = std::make_shared<Action>(*existing);
      working->setName(name);
      *code = ACTION_MODIFIED;
      return working;
   }
   auto working = std::make_shared<Action>(0, name);
   if (FindActionByName(working->name) != nullptr)
   {
      context->log(IMPORT_LOG_ERROR, IMPORT_ACTION_LABEL, L"Action with name \"%ls\" already exists", name);
      return nullptr;
   }
   working->id = CreateUniqueId(IDG_ACTION);
   if (working->id == 0)
   {
      context->log(IMPORT_LOG_ERROR, IMPORT_ACTION_LABEL, L"No identifier left for action \"%ls\"", name);
      return nullptr;
   }
   working->isDisabled = false;
   if (!guid.isNull())
      working->guid = guid;
   *code = ACTION_CREATED;
   return working;
}

static bool ImportActionRecord(const wchar_t *name, const uuid &guid, bool overwrite, ImportContext *context,
                               const ActionFieldReader &readFields)
{
   ActionChangeLock lock;
   uint32_t code = 0;
   bool skip = false;
   std::shared_ptr<Action> working = ImportWorkingRecord(name, guid, overwrite, context, &code, &skip);
   if (working == nullptr)
      return skip;
   readFields(working.get());
   if (!CommitAction(working, code))
   {
      context->log(IMPORT_LOG_ERROR, IMPORT_ACTION_LABEL, L"Unable to save action \"%ls\" to database", working->name);
      return false;
   }
   return true;
}

static const wchar_t *ActionEntryText(const ConfigEntry &config, const wchar_t *name)
{
   return config.getSubEntryValue(name, 0, L"");
}

bool ImportAction(const ConfigEntry &config, bool overwrite, ImportContext *context)
{
   if (config.findEntry(L"name") == nullptr)
   {
      context->log(IMPORT_LOG_ERROR, IMPORT_ACTION_LABEL, L"Missing action name");
      return false;
   }
   return ImportActionRecord(ActionEntryText(config, L"name"), uuid::parse(ActionEntryText(config, L"guid")), overwrite, context,
                             [&config](Action *action)
                             {
                                action->type = config.getSubEntryValueAsInt(L"type", 0, 0);
                                action->setEmailSubject(ActionEntryText(config, L"emailSubject"));
                                action->setRecipient(ActionEntryText(config, L"recipientAddress"));
                                action->setChannelName(ActionEntryText(config, L"channelName"));
                                action->isMarkdown = config.getSubEntryValueAsBoolean(L"isMarkdown", 0, false);
                                action->sendGeolocation = config.getSubEntryValueAsBoolean(L"sendGeoLocation", 0, false);
                                action->data = SharedString(ActionEntryText(config, L"data"));
                             });
}

static bool IsJsonMemberTrue(const json_t *json, const char *member)
{
   return json_is_true(json_object_get(json, member));
}

bool ImportAction(const json_t *json, bool overwrite, ImportContext *context)
{
   json_t *object = const_cast<json_t *>(json);
   String name = json_object_get_text(object, "name");
   if (name.isEmpty())
   {
      context->log(IMPORT_LOG_ERROR, IMPORT_ACTION_LABEL, L"Missing action name");
      return false;
   }
   String guid = json_object_get_text(object, "guid");
   return ImportActionRecord(name.cstr(), uuid::parse(guid.cstr()), overwrite, context,
                             [object](Action *action)
                             {
                                action->type = static_cast<int32_t>(json_integer_or(json_object_get(object, "type"), 0));
                                action->setEmailSubject(json_object_get_text(object, "emailSubject").cstr());
                                action->setRecipient(json_object_get_text(object, "recipientAddress").cstr());
                                action->setChannelName(json_object_get_text(object, "channelName").cstr());
                                action->isDisabled = IsJsonMemberTrue(object, "isDisabled");
                                action->isMarkdown = IsJsonMemberTrue(object, "isMarkdown");
                                action->sendGeolocation = IsJsonMemberTrue(object, "sendGeoLocation");
                                action->data = SharedString(json_object_get_text(object, "data"));
                             });
}
