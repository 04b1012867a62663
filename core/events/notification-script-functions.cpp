// The server functions SendNotification and SendMail: a script hands a
// message to a notification channel it names, or to the default e-mail
// channel of text or HTML, under the system right to send notifications.
// They only queue, one message per recipient; delivery and its failures
// belong to the channel's worker and never reach the script.
#include "ovcore-events-nc.h"
#include "ovcore-events-script-functions.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-security-system-rights.h"

#include <ovgeolocation.h>
#include <ovlog.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovtext.h>
#include <ovuuid.h>

#include <cwchar>
#include <string>

namespace
{
// Characters of a channel name read from the configuration.
constexpr size_t CHANNEL_NAME_LENGTH = 64;

// The list without white space around it, as a copy the notification
// layer may change.
std::wstring TrimmedRecipients(const wchar_t *list)
{
   std::wstring text(list);
   TrimW(text.data());
   text.resize(wcslen(text.c_str()));
   return text;
}

bool AllText(OVSL_Value **argv, int count)
{
   for (int i = 0; i < count; i++)
      if (!argv[i]->isString())
         return false;
   return true;
}

// The location argument: null leaves it empty; only the class itself, not
// one derived from it, is a location.
int LocationArgument(OVSL_Value *value, GeoLocation *location)
{
   if (value->isNull())
      return OVSL_ERR_SUCCESS;
   if (!value->isObject())
      return OVSL_ERR_NOT_OBJECT;
   OVSL_Object *object = value->getValueAsObject();
   if (wcscmp(object->getClass()->getName(), L"GeoLocation") != 0)
      return OVSL_ERR_BAD_CLASS;
   *location = *static_cast<const GeoLocation *>(object->getData());
   return OVSL_ERR_SUCCESS;
}

void Queue(const wchar_t *channel, std::wstring &recipients, const wchar_t *subject, const wchar_t *text, bool markdown,
           const GeoLocation &location)
{
   SendNotification(channel, recipients.data(), subject, text, 0, 0, uuid::NULL_UUID, nullptr, markdown, location);
}
} // namespace

int F_SendNotification(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 4 || argc > 6)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!AllText(argv, 4))
      return OVSL_ERR_NOT_STRING;
   GeoLocation location;
   if (argc > 5)
   {
      int rc = LocationArgument(argv[5], &location);
      if (rc != OVSL_ERR_SUCCESS)
         return rc;
   }
   *result = vm->createValue();
   if (!vm->validateAccess(1, SYSTEM_ACCESS_SEND_NOTIFICATION, nullptr))
      return OVSL_ERR_SUCCESS;
   std::wstring recipients = TrimmedRecipients(argv[1]->getValueAsCString());
   if (recipients.empty())
   {
      ovlog_debug_tag(L"ovsl.sendntfy", 3, L"Empty recipients list - notification will not be sent");
      return OVSL_ERR_SUCCESS;
   }
   const wchar_t *channel = argv[0]->getValueAsCString();
   const wchar_t *text = argv[3]->getValueAsCString();
   ovlog_debug_tag(L"ovsl.sendntfy", 3, L"Sending notification using channel %ls to %ls: \"%ls\"", channel, recipients.c_str(), text);
   Queue(channel, recipients, argv[2]->getValueAsCString(), text, (argc > 4) && argv[4]->isTrue(), location);
   return OVSL_ERR_SUCCESS;
}

int F_SendMail(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc < 3 || argc > 4)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!AllText(argv, 3))
      return OVSL_ERR_NOT_STRING;
   *result = vm->createValue();
   if (!vm->validateAccess(1, SYSTEM_ACCESS_SEND_NOTIFICATION, nullptr))
      return OVSL_ERR_SUCCESS;
   std::wstring recipients = TrimmedRecipients(argv[0]->getValueAsCString());
   bool html = (argc > 3) && argv[3]->isTrue();
   if (recipients.empty())
   {
      ovlog_debug_tag(L"ovsl.sendmail", 3, L"Empty recipients list - mail will not be sent");
      return OVSL_ERR_SUCCESS;
   }
   const wchar_t *text = argv[2]->getValueAsCString();
   ovlog_debug_tag(L"ovsl.sendmail", 3, L"Sending mail to %ls: \"%ls\"", recipients.c_str(), text);
   wchar_t channel[CHANNEL_NAME_LENGTH];
   if (html)
      ConfigReadStr(L"DefaultNotificationChannel.SMTP.Html", channel, CHANNEL_NAME_LENGTH, L"SMTP-HTML");
   else
      ConfigReadStr(L"DefaultNotificationChannel.SMTP.Text", channel, CHANNEL_NAME_LENGTH, L"SMTP-Text");
   Queue(channel, recipients, argv[1]->getValueAsCString(), text, false, GeoLocation());
   return OVSL_ERR_SUCCESS;
}
