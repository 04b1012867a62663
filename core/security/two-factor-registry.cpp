// The registry of two-factor methods: loaded at activation, changed by
// clients, listed for them. Its mutex guards only the map; database work and
// the announcement to client sessions happen outside it. Methods are never
// changed in place: a change registers a new one under the name.
#include "ovcore-security-users.h"
#include "two-factor-internal.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovconfig.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovrcc.h>
#include <ovunicode.h>

#include <atomic>
#include <cstring>

namespace
{
// Keeps the two-factor methods in memory in step with their database rows and reports them to
// clients as message fields or JSON. Loading builds a driver object from each row and registers
// it. A change goes to the database first, then to the map, and then to the notifier, so a failed
// write leaves the map as it was. Readers take shared pointers under the lock and work with them
// after it is released.
Mutex s_registryLock;
// Keyed by the method's own name, which the constructor cuts to 63 characters. The map is ordered,
// so listings come out sorted by name.
std::map<std::wstring, std::shared_ptr<TwoFactorAuthenticationMethod>> s_methods;
// Atomic because it is set and read without the registry lock. While it is null, changes are not
// announced.
std::atomic<TwoFactorMethodsChangeNotifier> s_changeNotifier{nullptr};

// The list shown to clients. CreateMethod compares against its own literals, so a new driver has
// to be added in both places.
const wchar_t *const DRIVER_NAMES[] = {L"TOTP", L"Message"};

// Null, with the warning logged, for an unknown driver.
std::shared_ptr<TwoFactorAuthenticationMethod> CreateMethod(const wchar_t *name, const wchar_t *driver, const wchar_t *description,
                                                            const char *configuration)
{
   std::shared_ptr<TwoFactorAuthenticationMethod> method;
   if (!wcscmp(driver, L"TOTP"))
      method = CreateTOTPMethod(name, description, configuration);
   else if (!wcscmp(driver, L"Message"))
      method = CreateMessageMethod(name, description, configuration);
   else
      ovlog_write_tag(OVLOG_WARNING, TWO_FACTOR_DEBUG_TAG, L"Cannot find driver \"%ls\" for two-factor authentication method \"%ls\"",
                      driver, name);
   // A method that failed initialization is still returned, so that it can be registered and shown
   // to clients as not valid. Null is kept for an unknown driver alone.
   if ((method != nullptr) && !method->isValid())
      ovlog_write_tag(OVLOG_WARNING, TWO_FACTOR_DEBUG_TAG,
                      L"Two-factor authentication method \"%ls\" (driver = \"%ls\") initialization failed", name, driver);
   return method;
}

void Register(const std::shared_ptr<TwoFactorAuthenticationMethod> &method)
{
   LockGuard guard(s_registryLock);
   // Replaces an entry of the same name. Callers that already hold the earlier method keep it
   // alive through their shared pointer and finish with its old settings.
   s_methods[method->getName()] = method;
}

void AnnounceChange()
{
   // Read once into a local, so the pointer tested is the one called even if another thread sets a
   // new notifier in between.
   TwoFactorMethodsChangeNotifier notifier = s_changeNotifier.load();
   if (notifier != nullptr)
      notifier();
}

// Copies the pointers under the lock, so that callers can build messages or JSON from the list
// without holding up other threads. Later changes to the map don't show in the copy.
std::vector<std::shared_ptr<TwoFactorAuthenticationMethod>> AllMethods()
{
   LockGuard guard(s_registryLock);
   std::vector<std::shared_ptr<TwoFactorAuthenticationMethod>> methods;
   for (const auto &[name, method] : s_methods)
      methods.push_back(method);
   return methods;
}

bool SaveMethod(db_handle_t *hdb, const TwoFactorAuthenticationMethod &method)
{
   bool exists = IsDatabaseRecordExist(hdb, L"two_factor_auth_methods", L"name", method.getName());
   // Both statements take driver, description, configuration and name in the same order, so one
   // sequence of binds serves either. Reordering the columns of one means reordering the other.
   db_statement_t *statement =
       DBPrepare(hdb, exists ? L"UPDATE two_factor_auth_methods SET driver=?,description=?,configuration=? WHERE name=?"
                             : L"INSERT INTO two_factor_auth_methods (driver,description,configuration,name) VALUES (?,?,?,?)");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, method.getDriverName(), DB_BIND_STATIC);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, method.getDescription(), DB_BIND_STATIC);
   const char *configuration = method.getConfiguration();
   // The converted text is a new buffer, hence the dynamic binding, while the other values point
   // into the method, which outlives the statement. A null configuration is bound as null and so
   // stays distinct from an empty one.
   DBBind(statement, 3, DB_SQLTYPE_TEXT, (configuration != nullptr) ? WideStringFromUTF8String(configuration) : nullptr,
          DB_BIND_DYNAMIC);
   DBBind(statement, 4, DB_SQLTYPE_VARCHAR, method.getName(), DB_BIND_STATIC);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

// Runs a statement with one or two name parameters; a null second name means the query has a
// single placeholder. The result tells whether the statement ran, not whether it matched a row.
bool ExecuteWithNames(db_handle_t *hdb, const wchar_t *query, const wchar_t *first, const wchar_t *second)
{
   db_statement_t *statement = DBPrepare(hdb, query);
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, first, DB_BIND_STATIC);
   if (second != nullptr)
      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, second, DB_BIND_STATIC);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

// Both renames in one transaction.
bool RenameRows(const wchar_t *oldName, const wchar_t *newName)
{
   return DBRunInTransaction(
       [oldName, newName](db_handle_t *hdb)
       {
          // The new name is bound first because SET comes before WHERE in the text. If the first
          // update fails, the second is not tried and the transaction body returns false.
          return ExecuteWithNames(hdb, L"UPDATE two_factor_auth_methods SET name=? WHERE name=?", newName, oldName) &&
                 ExecuteWithNames(hdb, L"UPDATE two_factor_auth_bindings SET name=? WHERE name=?", newName, oldName);
       });
}

// The configuration as JSON: JSON text as it is, else the "MethodConfiguration"
// section of a configuration tree; an empty object otherwise.
json_t *ConfigurationAsJson(const char *configuration)
{
   if ((configuration == nullptr) || (*configuration == 0))
      return json_object();
   // With no flags, jansson accepts just an object or an array at the top level, so other text
   // gives null and falls through to the configuration parser.
   json_t *json = json_loads(configuration, 0, nullptr);
   if (json != nullptr)
      return json;
   Config config;
   json_t *section = json_object();
   if (config.loadConfigFromMemory(configuration, strlen(configuration), L"MethodConfiguration", nullptr, false, false))
   {
      auto entries = config.getSubEntries(L"/MethodConfiguration");
      // Takes the direct entries of the section and does not descend into nested ones. If the text
      // fails to parse, the loop is skipped and the object stays empty.
      for (int i = 0; (entries != nullptr) && (i < entries->size()); i++)
      {
         ConfigEntry *entry = entries->get(i);
         char *name = UTF8StringFromWideString(entry->getName());
         // jansson copies the key and takes over the value's reference, so the converted name can
         // be freed right away and the value must not be released here.
         json_object_set_new(section, name, json_string_w(entry->getValue()));
         MemFree(name);
      }
   }
   return section;
}

json_t *MethodAsJson(const TwoFactorAuthenticationMethod &method)
{
   json_t *json = json_object();
   json_object_set_new(json, "name", json_string_w(method.getName()));
   json_object_set_new(json, "driver", json_string_w(method.getDriverName()));
   json_object_set_new(json, "description", json_string_w(method.getDescription()));
   json_object_set_new(json, "isValid", json_boolean(method.isValid()));
   json_object_set_new(json, "configuration", ConfigurationAsJson(method.getConfiguration()));
   return json;
}
} // namespace

// The limits of 63 and 255 characters match the 64 and 256 element buffers used when loading, less
// the terminator. The name must not be null, while a null description becomes empty. The separate
// flag lets getConfiguration return null for a missing configuration and an empty string for an
// empty one.
TwoFactorAuthenticationMethod::TwoFactorAuthenticationMethod(const wchar_t *name, const wchar_t *description, const char *configuration)
    : m_name(std::wstring(name).substr(0, 63)), m_description(std::wstring((description != nullptr) ? description : L"").substr(0, 255)),
      m_configuration((configuration != nullptr) ? configuration : ""), m_hasConfiguration(configuration != nullptr)
{
}

std::shared_ptr<TwoFactorAuthenticationMethod> Find2FAMethod(const wchar_t *name)
{
   // The lookup builds a string from the pointer, so null has to be turned away first.
   if (name == nullptr)
      return nullptr;
   LockGuard guard(s_registryLock);
   auto entry = s_methods.find(name);
   // The shared pointer is copied while the lock is held, so the method stays alive for the caller
   // even if it is deleted or replaced right after.
   return (entry != s_methods.end()) ? entry->second : nullptr;
}

// Adds to the map without clearing it first. A row with an unknown driver is skipped and does not
// make the load fail. With three rows, one of an unknown driver and one "Message" method without a
// channel name, the log reports 2 loaded and 1 initialized.
bool Load2FAMethods()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   int created = 0;
   int valid = 0;
   bool loaded =
       DBReadRows(DBSelect(hdb, L"SELECT name,driver,description,configuration FROM two_factor_auth_methods"),
                  [&created, &valid](db_result_t *result, int row)
                  {
                     wchar_t name[64], driver[64], description[256];
                     DBGetField(result, row, 0, name, 64);
                     DBGetField(result, row, 1, driver, 64);
                     DBGetField(result, row, 2, description, 256);
                     char *configuration = DBGetFieldUTF8(result, row, 3, nullptr, 0);
                     std::shared_ptr<TwoFactorAuthenticationMethod> method = CreateMethod(name, driver, description, configuration);
                     // The method holds its own copy of the configuration by now, and freeing
                     // before the null check covers the skipped rows too.
                     MemFree(configuration);
                     if (method == nullptr)
                        return;
                     Register(method);
                     created++;
                     if (method->isValid())
                        valid++;
                     ovlog_debug_tag(TWO_FACTOR_DEBUG_TAG, 4,
                                     method->isValid() ? L"Two-factor authentication method \"%ls\" successfully loaded and initialized"
                                                       : L"Two-factor authentication method \"%ls\" loaded but failed initialization",
                                     name);
                  });
   DBConnectionPoolReleaseConnection(hdb);
   ovlog_write_tag(OVLOG_INFO, TWO_FACTOR_DEBUG_TAG, L"%d two-factor authentication methods loaded, %d successfully initialized", created,
                   valid);
   return loaded;
}

// Creates the method or replaces the one of that name. A configuration that fails initialization
// is not an error here: the method is saved and registered as not valid, and the call returns
// success.
uint32_t Modify2FAMethod(const wchar_t *name, const wchar_t *driver, const wchar_t *description, const char *configuration)
{
   if ((name == nullptr) || (*name == 0))
      return RCC_INVALID_2FA_METHOD_NAME;
   std::shared_ptr<TwoFactorAuthenticationMethod> method = CreateMethod(name, driver, description, configuration);
   if (method == nullptr)
      return RCC_NO_SUCH_2FA_DRIVER;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // Saves from the new object and not from the arguments, so the row carries the same shortened
   // name that becomes the map key.
   bool saved = SaveMethod(hdb, *method);
   DBConnectionPoolReleaseConnection(hdb);
   if (!saved)
      return RCC_DB_FAILURE;
   Register(method);
   ovlog_debug_tag(TWO_FACTOR_DEBUG_TAG, 4, L"Two-factor authentication method \"%ls\" successfully registered", method->getName());
   AnnounceChange();
   return RCC_SUCCESS;
}

// The rows move in one transaction. A save of a user between it and the
// move in memory would write the old name again, so the users whose bindings
// move are marked modified and saved once more with the new name.
uint32_t Rename2FAMethod(const wchar_t *oldName, const wchar_t *newName)
{
   std::shared_ptr<TwoFactorAuthenticationMethod> method = Find2FAMethod(oldName);
   if (method == nullptr)
      return RCC_NO_SUCH_2FA_METHOD;
   // The existence check also refuses a rename to the current name.
   if ((newName == nullptr) || (*newName == 0) || Is2FAMethodExists(newName))
      return RCC_INVALID_2FA_METHOD_NAME;
   if (!RenameRows(oldName, newName))
      return RCC_DB_FAILURE;
   // The driver name comes from an existing method, so CreateMethod knows it and does not return
   // null. The old method is held by the shared pointer, which keeps the strings passed here
   // alive.
   std::shared_ptr<TwoFactorAuthenticationMethod> renamed =
       CreateMethod(newName, method->getDriverName(), method->getDescription(), method->getConfiguration());
   {
      // Removal and insertion share one lock, so no reader finds both names or neither.
      LockGuard guard(s_registryLock);
      s_methods.erase(oldName);
      s_methods[renamed->getName()] = renamed;
   }
   RenameUser2FABindings(oldName, newName);
   ovlog_debug_tag(TWO_FACTOR_DEBUG_TAG, 4, L"Two-factor authentication method \"%ls\" renamed to \"%ls\"", oldName, newName);
   AnnounceChange();
   return RCC_SUCCESS;
}

// Does not look the method up first. When the statement succeeds, a name missing from the map is
// no error: the erase does nothing, and the change is still announced.
uint32_t Delete2FAMethod(const wchar_t *name)
{
   if ((name == nullptr) || (*name == 0))
      return RCC_INVALID_2FA_METHOD_NAME;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool deleted = ExecuteWithNames(hdb, L"DELETE FROM two_factor_auth_methods WHERE name=?", name, nullptr);
   DBConnectionPoolReleaseConnection(hdb);
   if (!deleted)
      return RCC_DB_FAILURE;
   {
      LockGuard guard(s_registryLock);
      s_methods.erase(name);
   }
   AnnounceChange();
   return RCC_SUCCESS;
}

bool Is2FAMethodExists(const wchar_t *name)
{
   return Find2FAMethod(name) != nullptr;
}

void Get2FADrivers(OVCPMessage *message)
{
   uint32_t fieldId = VID_LIST_BASE;
   // Drivers take consecutive field ids from the base, one each, unlike the methods below.
   for (const wchar_t *driver : DRIVER_NAMES)
      message->setField(fieldId++, driver);
   message->setField(VID_DRIVER_COUNT, static_cast<uint32_t>(std::size(DRIVER_NAMES)));
}

void Get2FAMethods(OVCPMessage *message, bool withConfiguration)
{
   std::vector<std::shared_ptr<TwoFactorAuthenticationMethod>> methods = AllMethods();
   uint32_t fieldId = VID_LIST_BASE;
   for (const auto &method : methods)
   {
      // Each method has a block of ten ids: name at 0, description at 1, driver at 2,
      // configuration at 3 and validity at 4. The second method thus has its name at base + 10 and
      // its driver at base + 12. Without the configuration, offsets 1, 3 and 4 stay unset but the
      // spacing is the same.
      message->setField(fieldId, method->getName());
      message->setField(fieldId + 2, method->getDriverName());
      if (withConfiguration)
      {
         message->setField(fieldId + 1, method->getDescription());
         if (method->getConfiguration() != nullptr)
            message->setFieldFromUtf8String(fieldId + 3, method->getConfiguration());
         message->setField(fieldId + 4, static_cast<int16_t>(method->isValid() ? 1 : 0));
      }
      fieldId += 10;
   }
   message->setField(VID_2FA_METHOD_COUNT, static_cast<uint32_t>(methods.size()));
}

json_t *Get2FADriversAsJson()
{
   json_t *drivers = json_array();
   for (const wchar_t *driver : DRIVER_NAMES)
      json_array_append_new(drivers, json_string_w(driver));
   return drivers;
}

// Works on the copied list, so configurations are parsed outside the lock. The caller owns the
// returned array and must release it.
json_t *Get2FAMethodsAsJson()
{
   json_t *methods = json_array();
   for (const auto &method : AllMethods())
      json_array_append_new(methods, MethodAsJson(*method));
   return methods;
}

// Returns null for an unknown name; otherwise the caller owns the new object.
json_t *Get2FAMethodAsJson(const wchar_t *name)
{
   std::shared_ptr<TwoFactorAuthenticationMethod> method = Find2FAMethod(name);
   return (method != nullptr) ? MethodAsJson(*method) : nullptr;
}

// The notifier runs on the thread that made the change, after the registry lock is released, so it
// may call back into the registry. Passing null turns announcements off.
void Set2FAMethodsChangeNotifier(TwoFactorMethodsChangeNotifier notifier)
{
   s_changeNotifier = notifier;
}
