// A client's configuration export: the selected items of every registry in
// one JSON document, written to a file of the data folder that only this
// request knows, sent back as a file transfer and deleted.
#include "ovcore-business-asset-schema.h"
#include "ovcore-classes-template.h"
#include "ovcore-comm-trap-mappings.h"
#include "ovcore-config-tools-export.h"
#include "ovcore-config-tools-mapping.h"
#include "ovcore-datacoll-summary-table.h"
#include "ovcore-dc-services-websvc.h"
#include "ovcore-events-actions.h"
#include "ovcore-events-policy.h"
#include "ovcore-events-templates.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions-config-export.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdirs.h>
#include <ovjson.h>
#include <ovosversion.h>
#include <ovrcc.h>
#include <ovstrlist.h>
#include <ovunicode.h>
#include <ovuuid.h>
#include <ovversion.h>

#include <jansson.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// The rights handed to hasSystemAccessRights before an export looks at any object or creates a
// file.
const uint64_t EXPORT_RIGHTS = SYSTEM_ACCESS_SERVER_CONFIG | SYSTEM_ACCESS_CONFIGURE_TRAPS | SYSTEM_ACCESS_VIEW_EVENT_DB | SYSTEM_ACCESS_EPP;
// Bit of VID_FLAGS: with it set, problems reported by the templates no longer stop the export.
const uint32_t EXPORT_DESPITE_PROBLEMS = 0x01;
// Upper bound on the ids read from one list field; at four bytes each, the buffer for a full list
// takes 256 KiB.
const size_t MAX_LIST_SIZE = 65536;

std::vector<uint32_t> IdList(const OVCPMessage &request, uint32_t field)
{
   // The vector starts at full size because the call writes straight into its buffer; it is then
   // cut to the count the call returned, so a field with three ids gives a vector of three.
   std::vector<uint32_t> ids(MAX_LIST_SIZE);
   ids.resize(request.getFieldAsInt32Array(field, ids.size(), ids.data()));
   return ids;
}

// For creators that return a new record or null. The key is written even when no record results,
// so a reader of the document finds an empty array rather than a missing key.
void AppendRecords(json_t *document, const char *key, const std::vector<uint32_t> &ids, json_t *(*create)(uint32_t))
{
   json_t *array = json_array();
   for (uint32_t id : ids)
   {
      json_t *record = create(id);
      // A null record, for instance for an id that no longer resolves, leaves a gap in the
      // selection without failing the export. The append takes over the reference, so the record
      // is not released here.
      if (record != nullptr)
         json_array_append_new(array, record);
   }
   json_object_set_new(document, key, array);
}

// Counterpart of AppendRecords for exporters that add to the array themselves; whether an id
// yields a record is left to them.
void AppendRecordsInto(json_t *document, const char *key, const std::vector<uint32_t> &ids, void (*append)(json_t *, uint32_t))
{
   json_t *array = json_array();
   for (uint32_t id : ids)
      append(array, id);
   json_object_set_new(document, key, array);
}

json_t *ServerRecord()
{
   json_t *server = json_object();
   json_object_set_new(server, "version", json_string_w(ORVANE_VERSION_STRING));
   json_object_set_new(server, "buildTag", json_string_w(ORVANE_BUILD_TAG));
   json_object_set_new(server, "operatingSystem", json_string_w(GetOSVersionString().cstr()));
   return server;
}

// The rules, and when there are any their ordering and chains after them.
void AppendRules(json_t *document, const OVCPMessage &request)
{
   json_t *rules = json_array();
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   uint32_t count = ReadListCount(request, VID_NUM_RULES);
   // A missing policy skips the loop, so the document still gets an empty "rules" array.
   for (uint32_t i = 0; (i < count) && (policy != nullptr); i++)
   {
      // The GUIDs lie in consecutive fields: the third rule is read from VID_LIST_BASE + 2.
      json_t *rule = policy->exportRule(request.getFieldAsGUID(VID_LIST_BASE + i));
      if (rule != nullptr)
         json_array_append_new(rules, rule);
   }
   // The document owns the array from here on. The pointer stays usable below because the document
   // keeps the array alive.
   json_object_set_new(document, "rules", rules);
   // Besides leaving out ordering and chains when there is nothing to order, this return guards
   // the policy pointer: at least one record means that policy was not null.
   if (json_array_size(rules) == 0)
      return;
   json_t *ordering = policy->exportRuleOrdering();
   // A null ordering becomes an empty array, so "ruleOrdering" is present whenever there are
   // rules.
   json_object_set_new(document, "ruleOrdering", (ordering != nullptr) ? ordering : json_array());
   json_object_set_new(document, "chains", policy->exportChains(rules));
}

// The export file: named by a new UUID so that two exports never meet,
// and readable by the server's own user only.
struct ExportFile
{
   // The same path in two forms: wide for the log and the file transfer, UTF-8 for the system
   // calls.
   std::wstring path;
   std::string utf8Path;
   // -1 means not open, either because the constructor failed or because write() has already
   // closed it. The caller has to test it before writing.
   int fd = -1;

   ExportFile()
   {
      wchar_t folder[MAX_PATH];
      GetOrvaneDirectory(ovDirData, folder);
      path = std::wstring(folder) + L"/export-" + uuid::generate().toString().cstr() + L".json";
      // The conversion returns a buffer this code must free, so it is copied into the string
      // member first.
      char *narrow = UTF8StringFromWideString(path.c_str());
      utf8Path = narrow;
      MemFree(narrow);
      // O_EXCL makes the open fail if the name already exists instead of writing into someone
      // else's file, and mode 0600 applies from the moment of creation.
      fd = open(utf8Path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
   }
   // Removes the file on every way out of the request, whether the export was sent or ended early.
   ~ExportFile()
   {
      if (fd != -1)
         close(fd);
      unlink(utf8Path.c_str());
   }
   // A copy would close the same descriptor and delete the same file a second time.
   ExportFile(const ExportFile &) = delete;
   ExportFile &operator=(const ExportFile &) = delete;

   // Writes the whole text and closes the file; to be called once, on an open file. False means
   // the file may be incomplete and must not be sent.
   bool write(const char *text)
   {
      size_t length = strlen(text);
      for (size_t done = 0; done < length;)
      {
         // One call may take only part of the text. With 10000 bytes of which 4096 are taken, the
         // next round starts at offset 4096 and asks for the remaining 5904.
         ssize_t written = ::write(fd, text + done, length - done);
         if (written <= 0)
            return false;
         done += static_cast<size_t>(written);
      }
      // The member becomes -1 before the close, so the destructor does not close the descriptor
      // number again. A failing close counts as a failed write, since some file systems report
      // write errors only then.
      return close(std::exchange(fd, -1)) == 0;
   }
};

// The checks of the selected templates, in request order; the first
// failure ends the export.
uint32_t CollectExportTemplates(ClientSession &session, const OVCPMessage &request, std::vector<std::shared_ptr<Template>> *templates)
{
   // An empty list passes and leaves the vector empty. On failure the vector may already hold
   // earlier templates, so the caller uses it only on success.
   for (uint32_t id : IdList(request, VID_OBJECT_LIST))
   {
      std::shared_ptr<NetObj> object = FindObjectById(id);
      if (object == nullptr)
         return RCC_INVALID_OBJECT_ID;
      // This test is also what makes the static cast below valid.
      if (object->getObjectClass() != OBJECT_TEMPLATE)
         return RCC_INCOMPATIBLE_OPERATION;
      if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG))
      {
         // Only the refusal of access goes to the audit log; a wrong id or class is just answered
         // with its code.
         session.writeAuditLog(L"OBJECTS", false, id, L"Access denied on reading data collection configuration for object %ls", object->getName());
         return RCC_ACCESS_DENIED;
      }
      // The shared pointer keeps the template alive until the export is done, even if it is
      // deleted from the server in the meantime.
      templates->push_back(std::static_pointer_cast<Template>(object));
   }
   return RCC_SUCCESS;
}
} // namespace

// Returns a new reference that the caller must release. The document is completed even when
// problems are reported, and whether it is used is the caller's decision.
json_t *BuildConfigurationExport(const OVCPMessage &request, const std::vector<std::shared_ptr<Template>> &templates, StringList *problems)
{
   json_t *document = json_object();
   json_object_set_new(document, "formatVersion", json_integer(6));
   json_object_set_new(document, "ovslVersionV5", json_true());
   json_object_set_new(document, "server", ServerRecord());
   // The text is a copy owned here, released once the JSON string has been made from it. A request
   // without description gives an empty string.
   wchar_t *description = request.getFieldAsString(VID_DESCRIPTION);
   json_object_set_new(document, "description", json_string_w((description != nullptr) ? description : L""));
   MemFree(description);

   AppendRecordsInto(document, "events", IdList(request, VID_EVENT_LIST), CreateEventTemplateExportRecord);
   json_t *templateRecords = json_array();
   // Works on the objects whose access was checked, not on the ids of the request, so nothing
   // unchecked gets in. This is the only step that fills problems.
   for (const auto &t : templates)
      t->createExportRecord(templateRecords, problems);
   json_object_set_new(document, "templates", templateRecords);
   AppendRecords(document, "traps", IdList(request, VID_TRAP_LIST), CreateTrapMappingExportRecord);
   AppendRules(document, request);
   AppendRecords(document, "scripts", IdList(request, VID_SCRIPT_LIST), CreateScriptExportRecord);
   AppendRecords(document, "objectTools", IdList(request, VID_TOOL_LIST), CreateObjectToolExportRecord);
   // The lambda only swaps the arguments, as ExportSummaryTable takes the id first.
   AppendRecordsInto(document, "dciSummaryTables", IdList(request, VID_SUMMARY_TABLE_LIST),
                     [](json_t *array, uint32_t id) { ExportSummaryTable(id, array); });
   AppendRecordsInto(document, "mappingTables", IdList(request, VID_MAPPING_TABLE_LIST), CreateMappingTableExportRecord);
   AppendRecords(document, "actions", IdList(request, VID_ACTION_LIST), CreateActionExportRecord);

   json_t *webServices = json_array();
   std::vector<uint32_t> webServiceIds = IdList(request, VID_WEB_SERVICE_DEF_LIST);
   ExportWebServiceDefinitions(webServices, webServiceIds.size(), webServiceIds.data());
   json_object_set_new(document, "webServiceDefinitions", webServices);
   json_t *netconf = json_array();
   std::vector<uint32_t> netconfIds = IdList(request, VID_NETCONF_QUERY_LIST);
   ExportNetconfQueryDefinitions(netconf, netconfIds.size(), netconfIds.data());
   json_object_set_new(document, "netconfQueries", netconf);
   json_t *assets = json_array();
   ExportAssetManagementSchema(assets, request.getFieldAsStringList(VID_ASSET_ATTRIBUTE_NAMES));
   json_object_set_new(document, "assetManagementSchema", assets);

   json_t *syslog = json_object();
   // Each of the three parser exports reads its rule list from a base of its own, so the lists do
   // not overlap in the request.
   ExportSyslogParserRules(request, VID_SYSLOG_PARSER_RULES, VID_LIST_BASE_2, syslog);
   json_object_set_new(document, "syslog", syslog);
   json_t *winlog = json_object();
   ExportWindowsEventParserRules(request, VID_WINLOG_PARSER_RULES, VID_LIST_BASE_3, winlog);
   json_object_set_new(document, "winlog", winlog);
   json_t *otel = json_object();
   ExportOpenTelemetryLogParserRules(request, VID_OTEL_PARSER_RULES, VID_LIST_BASE_4, otel);
   json_object_set_new(document, "opentelemetry", otel);
   return document;
}

// Null when the document cannot be serialized; otherwise the caller releases the text with free().
char *ConfigurationExportText(const json_t *document)
{
   return json_dumps(document, JSON_INDENT(2) | JSON_PRESERVE_ORDER);
}

void ClientSession::exportConfiguration(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(EXPORT_RIGHTS))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::vector<std::shared_ptr<Template>> templates;
   // The templates are checked before the file is created, so a refused request leaves nothing on
   // disk.
   uint32_t rcc = CollectExportTemplates(*this, request, &templates);
   if (rcc != RCC_SUCCESS)
   {
      sendResult(request.getId(), rcc);
      return;
   }
   // Its destructor deletes the file at each return below. Opening it before the document is built
   // spares that work when the folder cannot be written.
   ExportFile file;
   if (file.fd == -1)
   {
      debugPrintf(4, L"Cannot open configuration export file \"%ls\" (%hs)", file.path.c_str(), strerror(errno));
      sendResult(request.getId(), RCC_FILE_CREATE_FAILED);
      return;
   }
   StringList problems;
   json_t *document = BuildConfigurationExport(request, templates, &problems);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   // One problem with flags 0 ends the export here; with flags 0x01 the test is false and the
   // export goes on.
   if ((problems.size() > 0) && ((request.getFieldAsUInt32(VID_FLAGS) & EXPORT_DESPITE_PROBLEMS) == 0))
   {
      json_decref(document);
      reply.setField(VID_RCC, static_cast<uint32_t>(RCC_EXPORT_FAILED));
      reply.setField(VID_ERROR_TEXT, problems.join(L"\n").cstr());
      sendMessage(reply);
      return;
   }
   char *text = ConfigurationExportText(document);
   json_decref(document);
   // A null text skips the write and counts as failure. The text is freed before the result is
   // looked at, so both outcomes release it.
   bool written = (text != nullptr) && file.write(text);
   free(text);
   if (!written)
   {
      sendResult(request.getId(), RCC_INTERNAL_ERROR);
      return;
   }
   reply.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   // The success reply goes out ahead of the file, and both carry the request's id, by which the
   // client can match them.
   sendMessage(reply);
   sendFile(file.path.c_str(), request.getId(), 0, true);
}
