// A business service check: how it is made, copied, stored and changed,
// and what a client is told of it.
#include "ovcore-business-service-check.h"
#include "business-service-internal.h"

#include "ovcore-kernel-db-merge.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects-vm.h"

#include <jansson.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsl.h>
#include <ovtext.h>
#include <ovtypes.h>

#include <cwchar>

namespace
{
// Holds a check's settings together with its last state, ticket and compiled script, and converts
// them to and from database rows, client messages and JSON. The settings change through the two
// modify methods, setStatusThreshold and updateFromPrototype, each under the check's lock.
// Whenever type or script may have changed, the program is rebuilt, so it matches the stored
// script. This array is indexed by the type's numeric code, so its order must follow the
// enumeration.
constexpr const char *CHECK_TYPE_NAMES[] = {"none", "script", "dci", "object"};

BusinessServiceCheckType CheckTypeFromCode(int32_t code)
{
   // Codes outside 1 to 3 become NONE, whose evaluation is normal. This also keeps the type within
   // CHECK_TYPE_NAMES, which toJson indexes without a test.
   return ((code >= 1) && (code <= 3)) ? static_cast<BusinessServiceCheckType>(code) : BusinessServiceCheckType::NONE;
}

bool IsValidStatusThreshold(int64_t threshold)
{
   // Takes 64 bits so that a JSON integer is tested before it is narrowed: 4294967296 would turn
   // into 0 in 32 bits and pass. 0 means the configured default.
   return (threshold >= 0) && (threshold <= 4);
}

// An id from JSON: an integer that fits in 32 bits unsigned, or null for 0.
bool ReadObjectId(json_t *value, uint32_t *id)
{
   if ((value == nullptr) || json_is_null(value))
   {
      *id = 0;
      return true;
   }
   // 4294967295 is accepted and 4294967296 is not. On refusal *id keeps its value.
   if (!json_is_integer(value) || (json_integer_value(value) < 0) || (json_integer_value(value) > 0xFFFFFFFFLL))
      return false;
   *id = static_cast<uint32_t>(json_integer_value(value));
   return true;
}
} // namespace

String MessageFieldText(const OVCPMessage &msg, uint32_t fieldId)
{
   // The returned buffer belongs to the caller, so it is freed once the text is copied. A null
   // result gives an empty string.
   wchar_t *text = msg.getFieldAsString(fieldId);
   String value((text != nullptr) ? text : L"");
   MemFree(text);
   return value;
}

// Used for automatic checks: the service is entered as its own prototype, which is how
// findAutomaticCheck recognises them. The id is 0 if none could be allocated, and the caller must
// then drop the check.
BusinessServiceCheck::BusinessServiceCheck(uint32_t serviceId, BusinessServiceCheckType type, uint32_t relatedObject, uint32_t relatedDci,
                                           const wchar_t *description, int32_t statusThreshold)
    : m_id(CreateUniqueId(IDG_BUSINESS_SERVICE_CHECK)), m_serviceId(serviceId), m_prototypeServiceId(serviceId),
      m_description((description != nullptr) ? description : L"Unnamed"), m_type(type), m_relatedObject(relatedObject),
      m_relatedDci(relatedDci), m_statusThreshold(statusThreshold)
{
}

// Makes a blank check for a client to fill in. Prototype service 0 marks it as not automatic, so
// the configuration poll leaves it alone.
BusinessServiceCheck::BusinessServiceCheck(uint32_t serviceId)
    : m_id(CreateUniqueId(IDG_BUSINESS_SERVICE_CHECK)), m_serviceId(serviceId), m_prototypeServiceId(0), m_description(L"Unnamed"),
      m_type(BusinessServiceCheckType::OBJECT), m_relatedObject(0), m_relatedDci(0), m_statusThreshold(0)
{
}

// Copies a prototype's check into another service and remembers the service and check it came
// from. State, ticket and failure reason are not taken over, since they belong to the source's own
// evaluations.
BusinessServiceCheck::BusinessServiceCheck(uint32_t serviceId, const BusinessServiceCheck &source)
    : m_id(CreateUniqueId(IDG_BUSINESS_SERVICE_CHECK)), m_serviceId(serviceId), m_prototypeServiceId(source.m_serviceId),
      m_prototypeCheckId(source.m_id)
{
   // Only the source needs locking; nobody else can reach the new check yet. The ids read before
   // this point are set at construction and not changed by the methods here.
   LockGuard guard(source.m_mutex);
   m_description = source.m_description;
   m_type = source.m_type;
   m_relatedObject = source.m_relatedObject;
   m_relatedDci = source.m_relatedDci;
   m_statusThreshold = source.m_statusThreshold;
   m_script = source.m_script;
   compileScriptLocked();
}

// Columns are read by position, so the query must deliver the id first and then the others in the
// order of the list in saveToDatabase: type is 4, description 5 and failure reason 12. The state
// and open ticket come back too, so a failed check that is loaded again does not open a second
// ticket.
BusinessServiceCheck::BusinessServiceCheck(db_result_t *result, int row)
    : m_id(DBGetFieldUInt32(result, row, 0)), m_serviceId(DBGetFieldUInt32(result, row, 1)),
      m_prototypeServiceId(DBGetFieldUInt32(result, row, 2)), m_prototypeCheckId(DBGetFieldUInt32(result, row, 3)),
      m_description(DBGetFieldAsSharedString(result, row, 5)), m_type(CheckTypeFromCode(DBGetFieldInt32(result, row, 4))),
      m_relatedObject(DBGetFieldUInt32(result, row, 6)), m_relatedDci(DBGetFieldUInt32(result, row, 7)),
      m_state(DBGetFieldInt32(result, row, 10)), m_statusThreshold(DBGetFieldInt32(result, row, 8)),
      m_currentTicketId(DBGetFieldUInt32(result, row, 11)), m_script(DBGetFieldAsString(result, row, 9))
{
   DBGetField(result, row, 12, m_failureReason, 256);
   // The program is not stored, so it is built anew from the script at each load.
   compileScriptLocked();
}

BusinessServiceCheck::~BusinessServiceCheck() = default;

BusinessServiceCheckType BusinessServiceCheck::getType() const
{
   // The getters lock because evaluation and client changes may run on other threads. Methods that
   // already hold the lock read the fields directly.
   LockGuard guard(m_mutex);
   return m_type;
}

int32_t BusinessServiceCheck::getState() const
{
   LockGuard guard(m_mutex);
   return m_state;
}

int32_t BusinessServiceCheck::getStatusThreshold() const
{
   LockGuard guard(m_mutex);
   return m_statusThreshold;
}

void BusinessServiceCheck::setStatusThreshold(int32_t threshold)
{
   LockGuard guard(m_mutex);
   // Stored as given, so the caller must keep to the range 0 to 4. The new value counts from the
   // next evaluation.
   m_statusThreshold = threshold;
}

uint32_t BusinessServiceCheck::getRelatedObject() const
{
   LockGuard guard(m_mutex);
   return m_relatedObject;
}

uint32_t BusinessServiceCheck::getRelatedDci() const
{
   LockGuard guard(m_mutex);
   return m_relatedDci;
}

uint32_t BusinessServiceCheck::getCurrentTicketId() const
{
   LockGuard guard(m_mutex);
   return m_currentTicketId;
}

String BusinessServiceCheck::getFailureReason() const
{
   LockGuard guard(m_mutex);
   // Returns a copy, because evaluation rewrites the buffer in place.
   return String(m_failureReason);
}

SharedString BusinessServiceCheck::getDescription() const
{
   LockGuard guard(m_mutex);
   // Builds a separate string, with empty text in place of a null buffer, so callers can print the
   // result without a test.
   return SharedString((m_description.cstr() != nullptr) ? m_description.cstr() : L"");
}

// Compile errors are reported under the check's name; the check then has
// no program and evaluates as normal.
void BusinessServiceCheck::compileScriptLocked()
{
   // Dropped first, so that an old program cannot survive a change of type, an emptied script or a
   // failed compilation.
   m_program.reset();
   if ((m_type != BusinessServiceCheckType::SCRIPT) || m_script.isEmpty())
      return;
   OVSL_Environment env;
   OVSL_CompilationDiagnostic diag;
   m_program.reset(OVSLCompile(m_script.cstr(), &env, &diag));
   if (m_program == nullptr)
   {
      // The service is looked up only to give the report its context.
      std::shared_ptr<NetObj> service = FindObjectById(m_serviceId);
      ReportScriptError(L"Business service", service.get(), 0, diag.errorText.cstr(), L"BusinessServiceCheck::%u", m_id);
   }
}

void BusinessServiceCheck::updateFromPrototype(const BusinessServiceCheck &source)
{
   BusinessServiceCheckType type;
   String script;
   uint32_t relatedObject, relatedDci;
   int32_t statusThreshold;
   {
      // The settings are copied out under the source's lock, which is released before this check's
      // own is taken. As the two are not held together, updates running in opposite directions
      // cannot block each other.
      LockGuard sourceGuard(source.m_mutex);
      type = source.m_type;
      script = source.m_script;
      relatedObject = source.m_relatedObject;
      relatedDci = source.m_relatedDci;
      statusThreshold = source.m_statusThreshold;
   }
   LockGuard guard(m_mutex);
   // Description, state and ticket are left as they are; only what decides the evaluation follows
   // the prototype.
   m_type = type;
   m_script = script;
   m_relatedObject = relatedObject;
   m_relatedDci = relatedDci;
   m_statusThreshold = statusThreshold;
   compileScriptLocked();
}

bool BusinessServiceCheck::RunsScriptAfter(const OVCPMessage &msg, const BusinessServiceCheck *check)
{
   // Works out the type the check would have after the change: the one in the message, else the
   // present one, else OBJECT, which is what a new check starts with.
   BusinessServiceCheckType type = msg.isFieldExist(VID_CHECK_TYPE) ? CheckTypeFromCode(msg.getFieldAsInt16(VID_CHECK_TYPE))
                                   : (check != nullptr)             ? check->getType()
                                                                    : BusinessServiceCheckType::OBJECT;
   // Script text counts even for another type, since it is stored and would run once the type is
   // changed to script. An object check that is sent only a script therefore gives true.
   return (type == BusinessServiceCheckType::SCRIPT) || (msg.isFieldExist(VID_SCRIPT) && !MessageFieldText(msg, VID_SCRIPT).isEmpty());
}

bool BusinessServiceCheck::RunsScriptAfter(json_t *json, const BusinessServiceCheck *check)
{
   json_t *typeValue = json_object_get(json, "type");
   // A type that is not a string counts as no script here; modifyFromJSON refuses it. With no type
   // given and no check yet, the answer depends on the script text alone.
   bool scriptType = (typeValue != nullptr) ? (json_is_string(typeValue) && (strcasecmp(json_string_value(typeValue), "script") == 0))
                                            : ((check != nullptr) && (check->getType() == BusinessServiceCheckType::SCRIPT));
   json_t *scriptValue = json_object_get(json, "script");
   return scriptType || (json_is_string(scriptValue) && (*json_string_value(scriptValue) != 0));
}

uint32_t BusinessServiceCheck::modifyFromMessage(const OVCPMessage &msg)
{
   // The one test that can refuse the message comes before any assignment, so a refused message
   // leaves the check unchanged.
   if (msg.isFieldExist(VID_STATUS_THRESHOLD) && !IsValidStatusThreshold(msg.getFieldAsInt32(VID_STATUS_THRESHOLD)))
      return RCC_INVALID_ARGUMENT;

   LockGuard guard(m_mutex);
   // Fields missing from the message keep their values. An unknown type code is not refused but
   // stored as NONE.
   if (msg.isFieldExist(VID_CHECK_TYPE))
      m_type = CheckTypeFromCode(msg.getFieldAsInt16(VID_CHECK_TYPE));
   if (msg.isFieldExist(VID_RELATED_OBJECT))
      m_relatedObject = msg.getFieldAsUInt32(VID_RELATED_OBJECT);
   if (msg.isFieldExist(VID_RELATED_DCI))
      m_relatedDci = msg.getFieldAsUInt32(VID_RELATED_DCI);
   if (msg.isFieldExist(VID_SCRIPT))
      m_script = MessageFieldText(msg, VID_SCRIPT);
   if (msg.isFieldExist(VID_DESCRIPTION))
      m_description = MessageFieldText(msg, VID_DESCRIPTION);
   if (msg.isFieldExist(VID_STATUS_THRESHOLD))
      m_statusThreshold = msg.getFieldAsInt32(VID_STATUS_THRESHOLD);
   // Both fields have been stored by now, so a message with a new type and a new script compiles
   // just once, with the final pair. A compile error is reported by compileScriptLocked and does
   // not alter the result code.
   if (msg.isFieldExist(VID_CHECK_TYPE) || msg.isFieldExist(VID_SCRIPT))
      compileScriptLocked();
   return RCC_SUCCESS;
}

uint32_t BusinessServiceCheck::modifyFromJSON(json_t *json, String *errorText)
{
   // Held from the first read to the last assignment, so no other change can slip in between
   // testing the values and storing them.
   LockGuard guard(m_mutex);
   // New values are gathered in locals and assigned only after every test has passed, so an error
   // leaves the check as it was.
   BusinessServiceCheckType type = m_type;
   json_t *typeValue = json_object_get(json, "type");
   if (typeValue != nullptr)
   {
      const char *name = json_is_string(typeValue) ? json_string_value(typeValue) : "";
      // Stays NONE if no name matches. A value that is not a string is compared as empty text and
      // matches none. The search starts at 1, so "none" is refused as well, while "Script" is
      // accepted because case is ignored.
      type = BusinessServiceCheckType::NONE;
      for (int code = 1; code <= 3; code++)
      {
         if (strcasecmp(name, CHECK_TYPE_NAMES[code]) == 0)
            type = static_cast<BusinessServiceCheckType>(code);
      }
      if (type == BusinessServiceCheckType::NONE)
      {
         *errorText = L"type must be one of \"object\", \"dci\", or \"script\"";
         return RCC_INVALID_ARGUMENT;
      }
   }

   // Start from the present values, so a key that is absent changes nothing, while an explicit
   // null sets the id to 0.
   uint32_t relatedObject = m_relatedObject, relatedDci = m_relatedDci;
   json_t *objectValue = json_object_get(json, "relatedObjectId");
   json_t *dciValue = json_object_get(json, "relatedDciId");
   if (((objectValue != nullptr) && !ReadObjectId(objectValue, &relatedObject)) ||
       ((dciValue != nullptr) && !ReadObjectId(dciValue, &relatedDci)))
   {
      *errorText = L"relatedObjectId and relatedDciId must be non-negative 32 bit integers";
      return RCC_INVALID_ARGUMENT;
   }

   int32_t statusThreshold = m_statusThreshold;
   json_t *thresholdValue = json_object_get(json, "statusThreshold");
   if (thresholdValue != nullptr)
   {
      // Null and 0 mean the same: the check goes back to the configured default.
      if (json_is_null(thresholdValue))
      {
         statusThreshold = 0;
      }
      else if (json_is_integer(thresholdValue) && IsValidStatusThreshold(json_integer_value(thresholdValue)))
      {
         statusThreshold = static_cast<int32_t>(json_integer_value(thresholdValue));
      }
      else
      {
         *errorText = L"statusThreshold must be an integer between 0 (use default) and 4 (critical)";
         return RCC_INVALID_ARGUMENT;
      }
   }

   json_t *descriptionValue = json_object_get(json, "description");
   // Null is refused here, whereas for the script below it is allowed.
   if ((descriptionValue != nullptr) && !json_is_string(descriptionValue))
   {
      *errorText = L"description must be a string";
      return RCC_INVALID_ARGUMENT;
   }

   json_t *scriptValue = json_object_get(json, "script");
   if ((scriptValue != nullptr) && !json_is_string(scriptValue) && !json_is_null(scriptValue))
   {
      *errorText = L"script must be a string or null";
      return RCC_INVALID_ARGUMENT;
   }

   String script = m_script;
   if (scriptValue != nullptr)
      script = json_text_or_empty(scriptValue);
   // A change of type alone is enough. Changing a script check to "dci" leaves program null, which
   // clears m_program below, while the script text stays and is compiled again if the type returns
   // to "script".
   bool recompile = (scriptValue != nullptr) || (type != m_type);
   std::unique_ptr<OVSL_Program> program;
   if (recompile && (type == BusinessServiceCheckType::SCRIPT) && !script.isEmpty())
   {
      OVSL_Environment env;
      OVSL_CompilationDiagnostic diag;
      // Compiled into a local, so on an error the client gets the diagnostic and the check keeps
      // its old script and working program.
      program.reset(OVSLCompile(script.cstr(), &env, &diag));
      if (program == nullptr)
      {
         *errorText = diag.errorText;
         return RCC_SCRIPT_COMPILATION_ERROR;
      }
   }

   m_type = type;
   m_relatedObject = relatedObject;
   m_relatedDci = relatedDci;
   m_statusThreshold = statusThreshold;
   if (descriptionValue != nullptr)
      m_description = json_text_or_empty(descriptionValue);
   if (scriptValue != nullptr)
      m_script = script;
   // When neither type nor script was changed, program is null merely because nothing was
   // compiled, and moving it would lose the working one.
   if (recompile)
      m_program = std::move(program);
   return RCC_SUCCESS;
}

void BusinessServiceCheck::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   // Uses the ids from baseId to baseId + 11, so the blocks of several checks in one message must
   // lie at least 12 apart.
   LockGuard guard(m_mutex);
   msg->setField(baseId, m_id);
   msg->setField(baseId + 1, static_cast<int16_t>(m_type));
   msg->setField(baseId + 2, m_failureReason);
   msg->setField(baseId + 3, m_relatedDci);
   msg->setField(baseId + 4, m_relatedObject);
   msg->setField(baseId + 5, m_statusThreshold);
   msg->setField(baseId + 6, (m_description.cstr() != nullptr) ? m_description.cstr() : L"");
   // Without a script this field is left out, and the ids after it keep their places.
   if (!m_script.isEmpty())
      msg->setField(baseId + 7, m_script.cstr());
   msg->setField(baseId + 8, m_state);
   msg->setField(baseId + 9, m_prototypeServiceId);
   msg->setField(baseId + 10, m_prototypeCheckId);
   msg->setField(baseId + 11, m_serviceId);
}

json_t *BusinessServiceCheck::toJson() const
{
   LockGuard guard(m_mutex);
   // The caller owns the returned object and must release it. json_object_set_new takes over each
   // value, so these need no release of their own.
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(m_id));
   json_object_set_new(json, "serviceId", json_integer(m_serviceId));
   // Clients get the type by name here but as a number in fillMessage.
   json_object_set_new(json, "type", json_string(CHECK_TYPE_NAMES[static_cast<int>(m_type)]));
   json_object_set_new(json, "description", json_string_w(m_description.isEmpty() ? nullptr : m_description.cstr()));
   json_object_set_new(json, "relatedObjectId", json_integer(m_relatedObject));
   json_object_set_new(json, "relatedDciId", json_integer(m_relatedDci));
   json_object_set_new(json, "statusThreshold", json_integer(m_statusThreshold));
   json_object_set_new(json, "script", json_string_w(m_script.isEmpty() ? nullptr : m_script.cstr()));
   json_object_set_new(json, "status", json_integer(m_state));
   json_object_set_new(json, "failureReason", json_string_w(m_failureReason));
   json_object_set_new(json, "prototypeServiceId", json_integer(m_prototypeServiceId));
   json_object_set_new(json, "prototypeCheckId", json_integer(m_prototypeCheckId));
   // True for checks copied from a prototype service as well as for those made by the
   // configuration poll; only a check made by hand has 0.
   json_object_set_new(json, "autoCreated", json_boolean(m_prototypeServiceId != 0));
   return json;
}

bool BusinessServiceCheck::saveToDatabase(db_handle_t *hdb) const
{
   // The order sets the parameter numbers: service_id is 1 and failure_reason is 12. The null
   // entry ends the list. A new column has to be added here, in the bindings below and in the
   // constructor that reads a row.
   static const wchar_t *const columns[] = {L"service_id",     L"prototype_service_id", L"prototype_check_id", L"type",
                                            L"description",    L"related_object",       L"related_dci",        L"status_threshold",
                                            L"content",        L"status",               L"current_ticket",     L"failure_reason",
                                            nullptr};
   DBStatementOwner stmt = DBPrepareMerge(hdb, L"business_service_checks", L"id", m_id, columns);
   if (stmt == nullptr)
      return false;
   // Held until the statement has run, because the strings are bound as static, straight from the
   // check's own buffers, which must not change before then.
   LockGuard guard(m_mutex);
   DBBind(stmt.get(), 1, DB_SQLTYPE_INTEGER, m_serviceId);
   DBBind(stmt.get(), 2, DB_SQLTYPE_INTEGER, m_prototypeServiceId);
   DBBind(stmt.get(), 3, DB_SQLTYPE_INTEGER, m_prototypeCheckId);
   DBBind(stmt.get(), 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_type));
   // The limits of 1023 here and 255 for the failure reason are one less than the 1024 and 256
   // character buffers that hold these texts elsewhere.
   DBBind(stmt.get(), 5, DB_SQLTYPE_VARCHAR, m_description.cstr(), DB_BIND_STATIC, 1023);
   DBBind(stmt.get(), 6, DB_SQLTYPE_INTEGER, m_relatedObject);
   DBBind(stmt.get(), 7, DB_SQLTYPE_INTEGER, m_relatedDci);
   DBBind(stmt.get(), 8, DB_SQLTYPE_INTEGER, m_statusThreshold);
   DBBind(stmt.get(), 9, DB_SQLTYPE_TEXT, m_script.cstr(), DB_BIND_STATIC);
   DBBind(stmt.get(), 10, DB_SQLTYPE_INTEGER, m_state);
   // Saved with the state, so that after a restart the open ticket can still be closed when the
   // check recovers.
   DBBind(stmt.get(), 11, DB_SQLTYPE_INTEGER, m_currentTicketId);
   DBBind(stmt.get(), 12, DB_SQLTYPE_VARCHAR, m_failureReason, DB_BIND_STATIC, 255);
   // The key comes last, after the 12 columns of the list.
   DBBind(stmt.get(), 13, DB_SQLTYPE_INTEGER, m_id);
   bool success = DBExecute(stmt.get());
   return success;
}
