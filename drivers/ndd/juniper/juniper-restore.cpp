// Configuration restore of Junos devices over NETCONF, in one session: lock
// the candidate datastore, load the saved configuration over it, commit
// with a confirmation timeout, confirm, unlock. A failure after the lock
// discards the candidate; an unconfirmed commit rolls back by itself.
#include "juniper.h"

#include <ovbytestream.h>
#include <ovlog.h>
#include <ovnetconf.h>
#include <ovstring.h>
#include <ovtypes.h>

#include <cstring>
#include <string>

namespace
{
// The order of the names is that of the requests in restoreConfig, and one index serves names,
// requests and replies. The first 4 steps decide the result; the unlock, at index 4, does not.
const int RESTORE_STEPS = 5;
const int CONFIRMED_STEPS = 4;
const char *const OPERATIONS[RESTORE_STEPS] = {"lock candidate datastore", "load configuration", "commit configuration", "confirm commit",
                                               "unlock candidate datastore"};

// The load-configuration request of the saved text (format "text") or XML
// configuration (format "xml"); empty when the configuration cannot be parsed.
std::string LoadRequest(const ByteStream &config)
{
   const char *text = reinterpret_cast<const char *>(config.buffer());
   size_t length = config.size();
   // Leading blanks are skipped so that the first real character picks the format: "<" means XML,
   // anything else text. A blank configuration gives an empty request, and restoreConfig then
   // stops before it sends anything.
   size_t start = 0;
   while (start < length && IsBlank(static_cast<uint8_t>(text[start])))
      start++;
   if (start == length)
      return std::string();
   pugi::xml_document request;
   pugi::xml_node load = request.append_child("load-configuration");
   // With "override" the loaded configuration replaces the candidate as a whole and is not merged
   // into it.
   load.append_attribute("action") = "override";
   if (text[start] != '<')
   {
      load.append_attribute("format") = "text";
      // Set as a text node, so characters such as "<" and "&" in the configuration are escaped
      // when the request is printed.
      load.append_child("configuration-text").text().set(std::string(text + start, length - start).c_str());
   }
   else
   {
      load.append_attribute("format") = "xml";
      // The saved XML is parsed straight into the request. Malformed text is refused here, and so
      // is well-formed XML without a configuration element.
      if (!load.append_buffer(text + start, length - start) || !NETCONF_FindChildByLocalName(load, "configuration"))
         return std::string();
   }
   ByteStream printed(8192);
   ByteStreamXmlWriter writer(&printed);
   request.print(writer, "", pugi::format_raw | pugi::format_no_declaration);
   return std::string(reinterpret_cast<const char *>(printed.buffer()), printed.size());
}

// Whether the reply says the step worked; otherwise *error gets its text.
bool StepSucceeded(const char *reply, String *error)
{
   NETCONF_Response response;
   if (response.parse(reply, strlen(reply)) && response.isSuccess())
      return true;
   *error = response.getErrorText();
   // Gives the message a reason even when the reply carries no error text, for example when it
   // could not be parsed.
   if (error->isEmpty())
      *error = L"device returned error";
   return false;
}
} // namespace

bool JuniperDriver::isConfigRestoreSupported()
{
   return true;
}

bool JuniperDriver::restoreConfig(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                                  const std::function<void(int, int)> &progress)
{
   if (!context->isNETCONFAvailable())
   {
      error->append(L"NETCONF access is required for configuration restore");
      return false;
   }
   // This string must live until the requests have been executed, since the request array holds a
   // pointer to its characters.
   std::string load = LoadRequest(config);
   if (load.empty())
   {
      error->append(L"Cannot parse saved configuration");
      return false;
   }
   // The first commit is provisional: unless the plain commit after it arrives within 300 seconds,
   // the device returns to its former configuration.
   const char *requests[RESTORE_STEPS] = {"<lock><target><candidate/></target></lock>", load.c_str(),
                                          "<commit><confirmed/><confirm-timeout>300</confirm-timeout></commit>", "<commit/>",
                                          "<unlock><target><candidate/></target></unlock>"};
   char *responses[RESTORE_STEPS] = {};
   int replies = context->executeNETCONFRequests(RESTORE_STEPS, requests, responses, 120000);
   if (replies < 0)
   {
      error->append(L"Cannot execute NETCONF request (device or proxy connection failure)");
      return false;
   }

   int confirmed = 0; // steps that succeeded, from the lock on
   bool failed = false;
   // Stops at the first error reply, at the end of the replies or at a missing one. Progress is
   // reported only for steps that the device has confirmed.
   for (int step = 0; step < CONFIRMED_STEPS && step < replies && responses[step] != nullptr; step++)
   {
      String reason;
      if (!StepSucceeded(responses[step], &reason))
      {
         error->appendFormattedString(L"Cannot %hs: %ls", OPERATIONS[step], reason.cstr());
         failed = true;
         break;
      }
      confirmed++;
      progress(confirmed, CONFIRMED_STEPS);
   }
   // No step reported an error, yet replies ran out. The count of confirmed steps is also the
   // index of the next one: after lock and load it is 2, which names "commit configuration".
   if (!failed && confirmed < CONFIRMED_STEPS)
      error->appendFormattedString(L"Device connection lost during \"%hs\" operation", OPERATIONS[confirmed]);

   bool restored = !failed && confirmed == CONFIRMED_STEPS;
   // At least one confirmed step means the lock was taken, so the candidate may hold loaded
   // changes. The outcome of the discard does not alter the result. A count of 3 means that the
   // provisional commit worked but its confirmation did not, hence the added note about the
   // rollback.
   if (!restored && confirmed >= 1)
   {
      const char *discard[] = {"<discard-changes/>"};
      char *discardResponse[1] = {nullptr};
      context->executeNETCONFRequests(1, discard, discardResponse, 60000);
      MemFree(discardResponse[0]);
      if (confirmed == 3)
         error->append(L"; device rolls back to previous configuration automatically (confirmed commit session closed)");
   }
   // The configuration is already permanent at this point, so a failed unlock is only logged and
   // the restore still counts as done.
   if (restored && replies >= RESTORE_STEPS && responses[CONFIRMED_STEPS] != nullptr)
   {
      String reason;
      if (!StepSucceeded(responses[CONFIRMED_STEPS], &reason))
         ovlog_debug_tag(DEBUG_TAG_JUNIPER, 4, L"restoreConfig: configuration committed but candidate datastore unlock failed (%ls)",
                         reason.cstr());
   }
   // Covers replies behind a failed step as well; the array starts out null, so entries that were
   // not filled hold no stray pointer.
   for (char *response : responses)
      MemFree(response);
   return restored;
}
