// Metrics and lists a node gives over SM-CLP, its management processor's
// command line, reached by SSH through the node's SSH proxy agent.
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "node-access-internal.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovtext.h>

#include <cwchar>

#define SMCLP_DEBUG_TAG L"dc.smclp"

static void AppendCommandOutput(ActionCallbackEvent event, const void *text, void *output)
{
   if ((event == ACE_DATA) && (text != nullptr))
      static_cast<StringBuffer *>(output)->append(static_cast<const wchar_t *>(text));
}

// Runs one SM-CLP command on the node through its SSH proxy's agent
// ("SSH.Command" with the node's SSH settings), appending the output;
// false when there is no proxy or link, the link may not carry the
// password, or the agent reports a failure.
bool Node::getDataFromSmclp(const wchar_t *command, StringBuffer *output)
{
   uint32_t proxyId = getEffectiveProxy(ProxyKind::SSH);
   auto proxy = (proxyId == id) ? std::static_pointer_cast<Node>(self()) : std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if (proxy == nullptr)
      return false;
   std::shared_ptr<AgentConnectionEx> connection = proxy->acquireProxyConnection(SSH_PROXY);
   if (connection == nullptr)
      return false;
   StringList arguments;
   {
      LockGuard guard(m_mutex);
      arguments.add(m_primaryIpAddress.toString());
      arguments.add(static_cast<int32_t>(m_remoteAccess.sshPort));
      arguments.add(m_remoteAccess.sshLogin);
      arguments.add(m_remoteAccess.sshPassword);
      arguments.add(command);
      arguments.add(static_cast<int32_t>(m_remoteAccess.sshKeyId));
   }
   if (!connection->canCarryPassword(arguments.get(3), L"SSH.Command"))
      return false;
   return connection->executeCommand(L"SSH.Command", arguments, true, AppendCommandOutput, output) == ERR_SUCCESS;
}

// Names and targets are paths of letters, digits, "/", "-" and "_": the
// command line takes nothing else as one word.
static bool IsSmclpPath(const wchar_t *text)
{
   return wcsspn(text, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/-_") == wcslen(text);
}

DataCollectionError NodeAccessSteps::checkSmclpAccess(const Node &node, const wchar_t *path)
{
   if (!(node.getCapabilities() & NC_IS_SMCLP))
      return DCE_NOT_SUPPORTED;
   if (node.getState() & (DCSF_UNREACHABLE | NSF_SSH_UNREACHABLE))
      return DCE_COMM_ERROR;
   return IsSmclpPath(path) ? DCE_SUCCESS : DCE_NOT_SUPPORTED;
}

// SM-CLP reads: a metric named "target/property" (the text after
// "property=" up to the end of its line), the targets or the property
// names of a target. NOT_SUPPORTED without SM-CLP or for a name with
// other characters than letters, digits, "/", "-" and "_"; COMM_ERROR
// for a node or SSH marked unreachable; COLLECTION_ERROR when the
// command fails or its output lacks the value.
DataCollectionError Node::getMetricFromSmclp(const wchar_t *name, wchar_t *buffer, size_t size)
{
   DataCollectionError rc = NodeAccessSteps::checkSmclpAccess(*this, name);
   if (rc != DCE_SUCCESS)
      return rc;
   wchar_t path[256];
   wcslcpy(path, name, 256);
   wchar_t *separator = wcsrchr(path, L'/');
   if (separator == nullptr)
      return DCE_NOT_SUPPORTED;
   *separator = 0;
   const wchar_t *property = separator + 1;
   StringBuffer command(L"show ");
   command.append(path);
   command.append(L' ');
   command.append(property);
   StringBuffer output;
   if (!getDataFromSmclp(command, &output))
      rc = DCE_COLLECTION_ERROR;
   else
   {
      StringBuffer key(property);
      key.append(L'=');
      const wchar_t *found = wcsstr(output.cstr(), key.cstr());
      if (found == nullptr)
         return DCE_COLLECTION_ERROR;
      const wchar_t *value = found + key.length();
      const wchar_t *end = wcschr(value, L'\n');
      size_t length = (end != nullptr) ? static_cast<size_t>(end - value) : wcslen(value);
      wcslcpy(buffer, value, std::min(length + 1, size));
   }
   ovlog_debug_tag(SMCLP_DEBUG_TAG, 7, L"Node(%ls)->getMetricFromSmclp(%ls): result=%d", getName(), name, static_cast<int>(rc));
   return rc;
}

// The lines after the first one that contains the opening word and before
// the next one that contains the closing word; false when the output does
// not contain the closing word at all.
static bool SmclpSection(const StringBuffer &output, const wchar_t *opening, const wchar_t *closing, StringList *lines)
{
   if (wcsstr(output.cstr(), closing) == nullptr)
      return false;
   StringList all = output.split(L"\n", true);
   bool inside = false;
   for (int i = 0; i < all.size(); i++)
   {
      const wchar_t *line = all.get(i);
      if (!inside)
      {
         inside = (wcsstr(line, opening) != nullptr);
         continue;
      }
      if (wcsstr(line, closing) != nullptr)
         break;
      lines->add(line);
   }
   return true;
}

DataCollectionError NodeAccessSteps::readSmclpList(Node &node, const wchar_t *read, const wchar_t *target, const wchar_t *opening,
                                                   const wchar_t *closing, bool namesOnly, StringList **list)
{
   *list = nullptr;
   DataCollectionError rc = checkSmclpAccess(node, target);
   if (rc != DCE_SUCCESS)
      return rc;
   StringBuffer command(L"show ");
   command.append(target);
   StringBuffer output;
   auto lines = std::make_unique<StringList>();
   if (!node.getDataFromSmclp(command, &output))
      rc = DCE_COLLECTION_ERROR;
   else if (!SmclpSection(output, opening, closing, lines.get()))
      return DCE_COLLECTION_ERROR;
   ovlog_debug_tag(SMCLP_DEBUG_TAG, 7, L"Node(%ls)->%ls(%ls): result=%d", node.getName(), read, target, static_cast<int>(rc));
   if (rc != DCE_SUCCESS)
      return rc;
   if (namesOnly)
   {
      auto names = std::make_unique<StringList>();
      for (int i = 0; i < lines->size(); i++)
      {
         const wchar_t *line = lines->get(i);
         const wchar_t *equals = wcschr(line, L'=');
         names->add((equals != nullptr) ? String(line, equals - line) : String(line));
      }
      lines = std::move(names);
   }
   *list = lines.release();
   return DCE_SUCCESS;
}

DataCollectionError Node::getTargetListFromSmclp(const wchar_t *target, StringList **list)
{
   return NodeAccessSteps::readSmclpList(*this, L"getTargetListFromSmclp", target, L"Targets", L"Properties", false, list);
}

DataCollectionError Node::getPropertyListFromSmclp(const wchar_t *target, StringList **list)
{
   return NodeAccessSteps::readSmclpList(*this, L"getPropertyListFromSmclp", target, L"Properties", L"Verbs", true, list);
}
