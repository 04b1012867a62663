// The script class "NETCONFSession": NETCONF operations built as XML and
// sent through the node's NETCONF proxy agent, the changing ones audited
// and allowed only with the right to change the device's configuration,
// and RPCs of the script's own once they hold no session-scoped operation.
#include "ovcore-nodes-netconf-session.h"

#include "../script-objects/netobj-methods.h"

#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"

#include <ovbytestream.h>
#include <ovnetconf.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovsrv-agent-errors.h>
#include <ovunicode.h>

#include <pugixml.hpp>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

// Gives scripts an object through which they run NETCONF operations on one node. A method checks
// its arguments, builds a pugixml document and passes it to NetconfExchange, which serialises,
// sends and parses; rpc sends the script's own text through NetconfSend instead. The methods share
// a NetconfSessionData, whose lastErrorMessage tells the script why a call gave null or false.
// Wrong argument types or counts are script errors, while failed requests return normally with
// that message set.
OVSL_NetconfSessionClass g_ovslNetconfSessionClass;

namespace
{
// Room a serialised request or reply data starts with.
constexpr size_t NETCONF_XML_INITIAL_SIZE = 8192;

// The state behind one script object. CreateNetconfSessionScriptObject allocates it and
// onObjectDelete frees it; the shared pointer keeps the node alive for as long as the script holds
// the session.
struct NetconfSessionData
{
   std::shared_ptr<Node> node;
   String lastErrorMessage;
};

NetconfSessionData &NetconfSessionOf(OVSL_Object *object)
{
   return *static_cast<NetconfSessionData *>(object->getData());
}

// An argument a method may leave out: absent or null, else text.
bool IsOptionalNetconfArgument(int argc, OVSL_Value **argv, int index)
{
   // The count is tested before argv is indexed, so callers can ask about positions the script did
   // not fill.
   return (argc <= index) || IsOptionalText(argv[index]);
}

// The UTF-8 text of an optional argument; empty when absent or null.
std::string OptionalNetconfUtf8(int argc, OVSL_Value **argv, int index)
{
   // Absent, null and empty text all come out as an empty string, so a caller that must tell them
   // apart has to look at argv itself.
   if ((argc <= index) || argv[index]->isNull())
      return std::string();
   // The converted text is a separate allocation that MemFree must release; the returned string
   // holds its own copy.
   std::unique_ptr<char[], decltype(&MemFree)> text(UTF8StringFromWideString(argv[index]->getValueAsCString()), &MemFree);
   return std::string(text.get());
}

std::string NetconfUtf8Of(OVSL_Value *value)
{
   std::unique_ptr<char[], decltype(&MemFree)> text(UTF8StringFromWideString(value->getValueAsCString()), &MemFree);
   return std::string(text.get());
}

// The datastore's element name, lower case; null for a name that is none
// of the three. Empty means the running one.
const char *NetconfDatastoreElement(const std::string &name)
{
   // The result is a string literal, so it outlives name and can be used as an element name
   // directly. "Candidate" gives "candidate"; "backup" gives null.
   if (name.empty() || (strcasecmp(name.c_str(), "running") == 0))
      return "running";
   if (strcasecmp(name.c_str(), "candidate") == 0)
      return "candidate";
   if (strcasecmp(name.c_str(), "startup") == 0)
      return "startup";
   return nullptr;
}

// A failed request's outcome: the message kept, null or false given.
int NetconfFail(NetconfSessionData &session, const wchar_t *message, OVSL_Value **result, OVSL_VM *vm, bool boolean)
{
   // The script goes on running after such a failure, hence the success code. The boolean flag
   // picks the kind of value the method gives otherwise: false for editConfig, null for those that
   // return text.
   session.lastErrorMessage = message;
   *result = boolean ? vm->createValue(false) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// Appends the filter element; false, with the message kept, when the type
// is unknown or a subtree does not parse. No filter text, no element.
bool AppendNetconfFilter(NetconfSessionData &session, pugi::xml_node parent, const std::string &filter, const std::string &type, bool given)
{
   // The given flag, not an empty filter string, decides this, and the type is then not looked at:
   // get(null, "other") sends a plain get without complaint.
   if (!given)
      return true;
   pugi::xml_node element = parent.append_child("filter");
   if (type.empty() || (strcasecmp(type.c_str(), "subtree") == 0))
   {
      element.append_attribute("type") = "subtree";
      // The filter text is parsed into child nodes of the element, so malformed XML is caught
      // here, before anything is sent.
      if (!element.append_buffer(filter.data(), filter.size()))
      {
         session.lastErrorMessage = L"Invalid subtree filter";
         return false;
      }
      return true;
   }
   if (strcasecmp(type.c_str(), "xpath") == 0)
   {
      element.append_attribute("type") = "xpath";
      // An XPath expression goes into an attribute, where pugixml escapes characters such as
      // quotes and ampersands when it prints.
      element.append_attribute("select") = filter.c_str();
      return true;
   }
   session.lastErrorMessage = L"Invalid filter type";
   return false;
}

std::string NetconfSerialise(const pugi::xml_node &node)
{
   ByteStream stream(NETCONF_XML_INITIAL_SIZE);
   ByteStreamXmlWriter writer(&stream);
   // Raw format adds no indentation or line breaks, and the XML declaration is left out because
   // the result is a fragment, not a whole document.
   node.print(writer, "", pugi::format_raw | pugi::format_no_declaration);
   // The size is passed along because the stream's buffer is used as counted bytes, not as a
   // terminated string.
   return std::string(reinterpret_cast<const char *>(stream.buffer()), stream.size());
}

// The reply text, or null with the agent's reason kept.
std::unique_ptr<char, decltype(&MemFree)> NetconfSend(NetconfSessionData &session, const std::string &request)
{
   uint32_t error = ERR_SUCCESS;
   // The reply is owned here and freed with MemFree. On success lastErrorMessage is left as it
   // was, and the callers set it once they have looked at the reply.
   std::unique_ptr<char, decltype(&MemFree)> reply(ExecuteNetconfRpc(session.node.get(), request.c_str(), 0, &error), &MemFree);
   if (reply == nullptr)
      session.lastErrorMessage = AgentErrorCodeToText(error);
   return reply;
}

// Sends the document; true with the parsed successful reply, false with the
// failure's message kept.
bool NetconfExchange(NetconfSessionData &session, const pugi::xml_document &document, NETCONF_Response *response)
{
   auto reply = NetconfSend(session, NetconfSerialise(document));
   if (reply == nullptr)
      return false;
   // Parsing comes before the success test, so an unreadable reply and an error reported by the
   // device leave different messages.
   if (!response->parse(reply.get(), strlen(reply.get())))
   {
      session.lastErrorMessage = L"Cannot parse rpc-reply message";
      return false;
   }
   if (!response->isSuccess())
   {
      session.lastErrorMessage = response->getErrorText();
      return false;
   }
   // A success clears the message, so a script does not read the reason of an earlier failure.
   session.lastErrorMessage = L"";
   return true;
}

// The reply's data element as text, or null on failure.
int NetconfExchangeForData(NetconfSessionData &session, const pugi::xml_document &document, OVSL_Value **result, OVSL_VM *vm)
{
   NETCONF_Response response;
   if (!NetconfExchange(session, document, &response))
      return ReturnNull(vm, result);
   *result = vm->createValue(String(NetconfSerialise(response.getData()).c_str()).cstr());
   return OVSL_ERR_SUCCESS;
}

// get([filter[, filterType]])
int NetconfGet(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!IsOptionalNetconfArgument(argc, argv, 0) || !IsOptionalNetconfArgument(argc, argv, 1))
      return OVSL_ERR_NOT_STRING;
   NetconfSessionData &session = NetconfSessionOf(object);
   pugi::xml_document document;
   pugi::xml_node get = document.append_child("get");
   // The last argument tells an omitted or null filter from one that was passed. For
   // get("/interfaces", "xpath") the request is a get element holding a filter of type xpath whose
   // select attribute is /interfaces.
   if (!AppendNetconfFilter(session, get, OptionalNetconfUtf8(argc, argv, 0), OptionalNetconfUtf8(argc, argv, 1), (argc > 0) && !argv[0]->isNull()))
      return ReturnNull(vm, result);
   return NetconfExchangeForData(session, document, result, vm);
}

// getConfig([datastore[, filter[, filterType]]])
int NetconfGetConfig(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 3)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   // All three positions are checked whatever argc is, since an absent argument passes the test.
   for (int i = 0; i < 3; i++)
      if (!IsOptionalNetconfArgument(argc, argv, i))
         return OVSL_ERR_NOT_STRING;
   NetconfSessionData &session = NetconfSessionOf(object);
   const char *datastore = NetconfDatastoreElement(OptionalNetconfUtf8(argc, argv, 0));
   if (datastore == nullptr)
      return NetconfFail(session, L"Invalid datastore name", result, vm, false);
   pugi::xml_document document;
   pugi::xml_node getConfig = document.append_child("get-config");
   // The datastore is an empty element inside source, not text: getConfig("Startup") puts a
   // startup element there.
   getConfig.append_child("source").append_child(datastore);
   if (!AppendNetconfFilter(session, getConfig, OptionalNetconfUtf8(argc, argv, 1), OptionalNetconfUtf8(argc, argv, 2), (argc > 1) && !argv[1]->isNull()))
      return ReturnNull(vm, result);
   return NetconfExchangeForData(session, document, result, vm);
}

// The control right that opened the session does not cover changing the
// device's configuration: each change asks its own right on the node.
bool MayChangeDeviceConfiguration(const NetconfSessionData &session, OVSL_VM *vm)
{
   // Asked again at each call, so a right withdrawn while the script runs takes effect at its next
   // change.
   return vm->validateAccess(0, ACCESS_UPLOAD_DEVICE_CONFIG, session.node.get());
}

bool IsNetconfDefaultOperation(const std::string &name)
{
   return (strcasecmp(name.c_str(), "merge") == 0) || (strcasecmp(name.c_str(), "replace") == 0) || (strcasecmp(name.c_str(), "none") == 0);
}

// editConfig(config[, datastore[, defaultOperation]])
int NetconfEditConfig(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 3))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!IsText(argv[0]) || !IsOptionalNetconfArgument(argc, argv, 1) || !IsOptionalNetconfArgument(argc, argv, 2))
      return OVSL_ERR_NOT_STRING;
   NetconfSessionData &session = NetconfSessionOf(object);
   // The right is tested before the arguments' contents, so a refused user learns nothing about
   // whether they were valid.
   if (!MayChangeDeviceConfiguration(session, vm))
      return Refuse(vm, result);
   // Leaving the datastore out means running here too, so editConfig with one argument changes the
   // active configuration directly.
   const char *datastore = NetconfDatastoreElement(OptionalNetconfUtf8(argc, argv, 1));
   if (datastore == nullptr)
      return NetconfFail(session, L"Invalid datastore name", result, vm, true);
   std::string defaultOperation = OptionalNetconfUtf8(argc, argv, 2);
   // An omitted or null operation leaves the element out, and the standard's default, merge,
   // applies. An empty string counts as given and is refused, unlike an empty datastore name.
   bool withDefaultOperation = (argc > 2) && !argv[2]->isNull();
   if (withDefaultOperation && !IsNetconfDefaultOperation(defaultOperation))
      return NetconfFail(session, L"Invalid default operation", result, vm, true);
   pugi::xml_document document;
   pugi::xml_node editConfig = document.append_child("edit-config");
   editConfig.append_child("target").append_child(datastore);
   if (withDefaultOperation)
   {
      // The name was accepted in any letter case, but XML values are case-sensitive, so "Replace"
      // must be sent as "replace". The cast to unsigned char is needed because tolower is
      // undefined for negative values.
      for (char &c : defaultOperation)
         c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      editConfig.append_child("default-operation").text() = defaultOperation.c_str();
   }
   std::string config = NetconfUtf8Of(argv[0]);
   // The elements are added in the order the standard lists them: target, default-operation,
   // config. Text that does not parse ends the call before anything is sent, and so without an
   // audit record.
   if (!editConfig.append_child("config").append_buffer(config.data(), config.size()))
      return NetconfFail(session, L"Invalid configuration document", result, vm, true);
   NETCONF_Response response;
   bool success = NetconfExchange(session, document, &response);
   // Written for failed exchanges as well, with the outcome in the success argument.
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, success, session.node->getId(), L"NETCONF edit-config on datastore %hs of node %ls executed by script",
                     datastore, session.node->getName());
   *result = vm->createValue(success);
   return OVSL_ERR_SUCCESS;
}

// commit() and discardChanges(): one element without content.
template <const char *operation>
int NetconfSimpleOperation(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   // argc needs no check, because the class registers these methods with a fixed count of zero.
   NetconfSessionData &session = NetconfSessionOf(object);
   if (!MayChangeDeviceConfiguration(session, vm))
      return Refuse(vm, result);
   pugi::xml_document document;
   document.append_child(operation);
   NETCONF_Response response;
   bool success = NetconfExchange(session, document, &response);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, success, session.node->getId(), L"NETCONF %hs on node %ls executed by script", operation,
                     session.node->getName());
   *result = vm->createValue(success);
   return OVSL_ERR_SUCCESS;
}

// Named arrays are needed because a string literal cannot be a template argument; the same text
// serves as the element name and in the audit record.
constexpr char NETCONF_COMMIT[] = "commit";
constexpr char NETCONF_DISCARD_CHANGES[] = "discard-changes";

// Operations that need a session of their own, which requests through the
// proxy agent do not keep: a confirmed commit without persist would be
// rolled back when the agent's session ends.
bool IsSessionScopedNetconfOperation(const pugi::xml_node &element)
{
   // XML names are case-sensitive, hence strcmp and not the case-blind comparison used for
   // datastore names. A commit with confirmed alone gives true; with persist beside it, or without
   // confirmed, it gives false.
   const char *name = NETCONF_LocalName(element);
   if ((strcmp(name, "lock") == 0) || (strcmp(name, "unlock") == 0) || (strcmp(name, "kill-session") == 0) ||
       (strcmp(name, "close-session") == 0))
      return true;
   return (strcmp(name, "commit") == 0) && NETCONF_FindChildByLocalName(element, "confirmed") &&
          !NETCONF_FindChildByLocalName(element, "persist");
}

// rpc(text): the whole reply, also when it reports errors.
int NetconfRpc(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   NetconfSessionData &session = NetconfSessionOf(object);
   // The right to change the configuration is asked for every RPC, even one that only reads,
   // because the operation is the script's own text.
   if (!MayChangeDeviceConfiguration(session, vm))
      return ReturnNull(vm, result);
   std::string text = NetconfUtf8Of(argv[0]);
   pugi::xml_document document;
   if (!document.load_buffer(text.data(), text.size()))
      return NetconfFail(session, L"Invalid RPC content", result, vm, false);
   std::string firstElement;
   for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling())
   {
      // Comments and other nodes that are not elements have no operation to test. The first
      // element's name is kept for the audit record.
      if (node.type() != pugi::node_element)
         continue;
      if (firstElement.empty())
         firstElement = node.name();
      if (IsSessionScopedNetconfOperation(node))
         return NetconfFail(session,
                     L"Session-scoped operations (lock, unlock, kill-session, close-session, non-persistent confirmed commit) are not supported",
                     result, vm, false);
   }
   // The script's text is sent as it was written; the parsed document served only for the checks
   // above.
   auto reply = NetconfSend(session, text);
   // Success here means that a reply arrived, even one that reports errors, whereas editConfig
   // counts those as failures.
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, reply != nullptr, session.node->getId(), L"NETCONF RPC %hs on node %ls executed by script",
                     firstElement.c_str(), session.node->getName());
   if (reply == nullptr)
      return ReturnNull(vm, result);
   NETCONF_Response response;
   bool failed = response.parse(reply.get(), strlen(reply.get())) && !response.isSuccess();
   // An error reported by the device is put in the message while the script still gets the full
   // reply, so a script must read lastErrorMessage to notice it.
   session.lastErrorMessage = failed ? response.getErrorText() : String(L"");
   *result = vm->createValue(String(reply.get()).cstr());
   return OVSL_ERR_SUCCESS;
}

// Each attribute is computed from the session when it is read, so lastErrorMessage shows the
// outcome of the latest call that set it.
const OVSL_AttributeReader<NetconfSessionData> s_netconfSessionAttributes[] = {
    {"lastErrorMessage", [](const NetconfSessionData &s, OVSL_VM *vm) { return vm->createValue(s.lastErrorMessage.cstr()); }},
    {"nodeId", [](const NetconfSessionData &s, OVSL_VM *vm) { return vm->createValue(s.node->getId()); }},
};
} // namespace

OVSL_NetconfSessionClass::OVSL_NetconfSessionClass()
{
   setName(L"NETCONFSession");
   // A count of -1 leaves the check to the method, which compares argc itself. The methods with a
   // fixed count rely on it: rpc reads argv[0] without looking at argc.
   m_methods.emplace(OVSL_Identifier("get"), OVSL_ExtMethod{NetconfGet, -1});
   m_methods.emplace(OVSL_Identifier("getConfig"), OVSL_ExtMethod{NetconfGetConfig, -1});
   m_methods.emplace(OVSL_Identifier("editConfig"), OVSL_ExtMethod{NetconfEditConfig, -1});
   m_methods.emplace(OVSL_Identifier("commit"), OVSL_ExtMethod{NetconfSimpleOperation<NETCONF_COMMIT>, 0});
   m_methods.emplace(OVSL_Identifier("discardChanges"), OVSL_ExtMethod{NetconfSimpleOperation<NETCONF_DISCARD_CHANGES>, 0});
   m_methods.emplace(OVSL_Identifier("rpc"), OVSL_ExtMethod{NetconfRpc, 1});
}

OVSL_Value *OVSL_NetconfSessionClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_netconfSessionAttributes);
}

void OVSL_NetconfSessionClass::onObjectDelete(OVSL_Object *object)
{
   // The cast back to the real type is required, so that the destructor runs and the node
   // reference is released.
   delete static_cast<NetconfSessionData *>(object->getData());
}

OVSL_Value *CreateNetconfSessionScriptObject(OVSL_VM *vm, const std::shared_ptr<Node> &node)
{
   // The new data passes to the script object, and the message starts empty.
   return vm->createObjectValue(&g_ovslNetconfSessionClass, new NetconfSessionData{node, String()});
}
