// The test agent's subagent loader and dispatcher (see test-agent-subagents.h).
#include "test-agent-subagents.h"
#include "test-agent.h"

#include <ovagent-subagent-host.h>
#include <ovconfig.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovsubagent.h>
#include <ovtable.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cwctype>

namespace
{
std::mutex s_activeLock;
TestAgentSubagents *s_active = nullptr;
// A subagent's configuration stays alive while it is loaded.
std::unique_ptr<Config> s_config;

// The test agent's session as a subagent sees it.
class TestAgentCommSession : public CommSession
{
   std::shared_ptr<TestAgentSession> m_session;
   static inline std::atomic<uint32_t> s_requestId{ 0x60000000 };

 public:
   explicit TestAgentCommSession(std::shared_ptr<TestAgentSession> session) : m_session(std::move(session)) {}

   uint64_t getServerId() override
   {
      std::shared_ptr<OVCPMessage> setId = m_session->agent().lastReceived(CMD_SET_SERVER_ID);
      return (setId != nullptr) ? setId->getFieldAsUInt64(VID_SERVER_ID) : 0;
   }
   bool sendMessage(const OVCPMessage *msg) override { return m_session->sendMessage(const_cast<OVCPMessage *>(msg)); }
   OVCPMessage *waitForMessage(uint16_t code, uint32_t requestId, uint32_t timeoutMs) override
   {
      return m_session->waitForMessage(code, requestId, timeoutMs).release();
   }
   uint32_t generateRequestId() override { return s_requestId++; }
   int getProtocolVersion() override { return m_session->config().protocolVersion; }
};

uint32_t AgentErrorOf(int32_t rc)
{
   switch (rc)
   {
      case SUBAGENT_RC_SUCCESS:
         return ERR_SUCCESS;
      case SUBAGENT_RC_UNSUPPORTED:
         return ERR_UNSUPPORTED_METRIC;
      case SUBAGENT_RC_NO_SUCH_INSTANCE:
         return ERR_NO_SUCH_INSTANCE;
      default:
         return ERR_INTERNAL_ERROR;
   }
}

// A declared name ending in "(*)" matches any arguments; names are compared
// without regard to case, as agents do.
bool MetricNameMatches(const wchar_t *declared, const std::wstring &requested)
{
   std::wstring pattern(declared);
   bool withArguments = (pattern.size() >= 3) && (pattern.compare(pattern.size() - 3, 3, L"(*)") == 0);
   std::wstring stem = withArguments ? pattern.substr(0, pattern.size() - 3) : pattern;
   std::wstring name = requested;
   if (withArguments)
   {
      size_t open = name.find(L'(');
      if (open == std::wstring::npos)
         return false;
      name.resize(open);
   }
   else if (name.find(L'(') != std::wstring::npos)
      return false;
   if (name.size() != stem.size())
      return false;
   for (size_t i = 0; i < name.size(); i++)
      if (towlower(name[i]) != towlower(stem[i]))
         return false;
   return true;
}

template <typename Entry> const Entry *FindEntry(const Entry *entries, size_t count, const std::wstring &name)
{
   for (size_t i = 0; i < count; i++)
      if (MetricNameMatches(entries[i].name, name))
         return &entries[i];
   return nullptr;
}

// The reply to a metric, list or table request a subagent declares, or
// null when none of them declares the name.
std::unique_ptr<OVCPMessage> ServeMetric(TestAgentSubagents &host, CommSession *session, const OVCPMessage &request, int version)
{
   wchar_t buffer[1024];
   std::wstring name = request.getFieldAsString(VID_PARAMETER, buffer, 1024);
   auto reply = std::make_unique<OVCPMessage>(CMD_REQUEST_COMPLETED, request.getId(), version);
   for (const auto &loaded : host.loaded())
   {
      SubagentDescriptor *d = loaded.descriptor;
      if (request.getCode() == CMD_GET_PARAMETER)
      {
         if (const SubagentParameter *p = FindEntry(d->parameters, d->numParameters, name))
         {
            wchar_t value[256] = L"";
            uint32_t rcc = AgentErrorOf(p->handler(name.c_str(), p->argument, value, session));
            reply->setField(VID_RCC, rcc);
            if (rcc == ERR_SUCCESS)
               reply->setField(VID_VALUE, value);
            return reply;
         }
      }
      else if (request.getCode() == CMD_GET_LIST)
      {
         if (const SubagentList *l = FindEntry(d->lists, d->numLists, name))
         {
            StringList values;
            uint32_t rcc = AgentErrorOf(l->handler(name.c_str(), l->argument, &values, session));
            reply->setField(VID_RCC, rcc);
            if (rcc == ERR_SUCCESS)
               values.fillMessage(reply.get(), 0x10000000, VID_NUM_STRINGS);
            return reply;
         }
      }
      else if (const SubagentTable *t = FindEntry(d->tables, d->numTables, name))
      {
         Table table;
         uint32_t rcc = AgentErrorOf(t->handler(name.c_str(), t->argument, &table, session));
         reply->setField(VID_RCC, rcc);
         if (rcc == ERR_SUCCESS)
            table.fillMessage(reply.get(), 0, -1);
         return reply;
      }
   }
   return nullptr;
}

std::unique_ptr<OVCPMessage> ServeCommand(TestAgentSubagents &host, CommSession *session, OVCPMessage &request, int version)
{
   for (const auto &loaded : host.loaded())
   {
      if (loaded.descriptor->commandHandler == nullptr)
         continue;
      auto reply = std::make_unique<OVCPMessage>(CMD_REQUEST_COMPLETED, request.getId(), version);
      if (loaded.descriptor->commandHandler(request.getCode(), &request, reply.get(), session))
         return reply;
   }
   return nullptr;
}

bool DeclaresMetric(TestAgentSubagents &host, const OVCPMessage &request)
{
   wchar_t buffer[1024];
   std::wstring name = request.getFieldAsString(VID_PARAMETER, buffer, 1024);
   for (const auto &loaded : host.loaded())
   {
      SubagentDescriptor *d = loaded.descriptor;
      if ((request.getCode() == CMD_GET_PARAMETER && FindEntry(d->parameters, d->numParameters, name) != nullptr) ||
          (request.getCode() == CMD_GET_LIST && FindEntry(d->lists, d->numLists, name) != nullptr) ||
          (request.getCode() == CMD_GET_TABLE && FindEntry(d->tables, d->numTables, name) != nullptr))
         return true;
   }
   return false;
}

bool HasCommandHandler(TestAgentSubagents &host)
{
   for (const auto &loaded : host.loaded())
      if (loaded.descriptor->commandHandler != nullptr)
         return true;
   return false;
}

// Keeps the active set of subagents loaded while it lives: the set is taken
// under the lock that unload clears it under, so unload then waits for it.
class ServingHold
{
   TestAgentSubagents *m_host;

 public:
   ServingHold()
   {
      std::lock_guard<std::mutex> lock(s_activeLock);
      m_host = s_active;
      if (m_host != nullptr)
         m_host->beginServing();
   }
   ~ServingHold()
   {
      if (m_host != nullptr)
         m_host->endServing();
   }
   ServingHold(const ServingHold &) = delete;
   ServingHold &operator=(const ServingHold &) = delete;

   TestAgentSubagents *host() const { return m_host; }
};
} // namespace

bool TestAgentSubagents::load(const std::vector<std::string> &files, const std::string &configIni, std::string *error)
{
   {
      std::lock_guard<std::mutex> lock(s_activeLock);
      if (s_active != nullptr && s_active != this)
      {
         *error = "another set of subagents is active";
         return false;
      }
      if (s_config == nullptr)
      {
         s_config = std::make_unique<Config>();
         s_config->loadConfigFromMemory(configIni.c_str(), configIni.size(), L"agent");
      }
      s_active = this;
   }
   AgentSetSubagentHost({ [this](const wchar_t *name, const wchar_t *value) { recordPush(name, value); },
                          [this](uint64_t) -> std::shared_ptr<CommSession>
                          {
                             std::shared_ptr<TestAgentSession> session = m_agent.lastSession();
                             if (session == nullptr || session->isClosed())
                                return nullptr;
                             return std::make_shared<TestAgentCommSession>(session);
                          } });
   for (const std::string &file : files)
   {
      void *library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (library == nullptr)
      {
         *error = dlerror();
         return false;
      }
      auto registerEntry = reinterpret_cast<SubagentRegisterFunction>(dlsym(library, SUBAGENT_REGISTER_EXPORT));
      SubagentDescriptor *descriptor = nullptr;
      if (registerEntry == nullptr || !registerEntry(&descriptor, s_config.get()) || descriptor == nullptr ||
          descriptor->magic != SUBAGENT_MAGIC)
      {
         dlclose(library);
         *error = file + ": not a subagent";
         return false;
      }
      if (descriptor->init != nullptr && !descriptor->init(s_config.get()))
      {
         dlclose(library);
         *error = file + ": initialisation failed";
         return false;
      }
      m_loaded.push_back({ library, descriptor });
   }
   return true;
}

void TestAgentSubagents::unload()
{
   {
      std::lock_guard<std::mutex> lock(s_activeLock);
      if (s_active != this)
         return;
      s_active = nullptr;
   }
   {
      std::unique_lock<std::mutex> lock(m_servingLock);
      m_servingEnded.wait(lock, [this] { return m_serving == 0; });
   }
   while (!m_loaded.empty())
   {
      Loaded loaded = m_loaded.back();
      if (loaded.descriptor->shutdown != nullptr)
         loaded.descriptor->shutdown();
      m_loaded.pop_back();
      dlclose(loaded.library);
   }
   AgentSetSubagentHost({});
   std::lock_guard<std::mutex> lock(s_activeLock);
   s_config.reset();
}

void TestAgentSubagents::beginServing()
{
   std::lock_guard<std::mutex> lock(m_servingLock);
   m_serving++;
}

void TestAgentSubagents::endServing()
{
   {
      std::lock_guard<std::mutex> lock(m_servingLock);
      m_serving--;
   }
   m_servingEnded.notify_all();
}

void TestAgentSubagents::recordPush(const wchar_t *name, const wchar_t *value)
{
   {
      std::lock_guard<std::mutex> lock(m_pushLock);
      m_pushes.push_back({ name, value });
   }
   m_pushed.notify_all();
   std::shared_ptr<TestAgentSession> session = m_agent.lastSession();
   if (session != nullptr && !session->isClosed())
      session->push(CMD_PUSH_DCI_DATA,
                    [&](OVCPMessage &msg)
                    {
                       msg.setField(VID_NAME, name);
                       msg.setField(VID_VALUE, value);
                    });
}

std::vector<TestAgentPush> TestAgentSubagents::pushes()
{
   std::lock_guard<std::mutex> lock(m_pushLock);
   return m_pushes;
}

bool TestAgentSubagents::waitForPush(const std::function<bool(const TestAgentPush &)> &predicate, uint32_t timeoutMs)
{
   std::unique_lock<std::mutex> lock(m_pushLock);
   return m_pushed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&]
                            {
                               for (const TestAgentPush &push : m_pushes)
                                  if (predicate(push))
                                     return true;
                               return false;
                            });
}

bool TestAgentSubagentsTake(TestAgentSession &session, std::unique_ptr<OVCPMessage> &msg, bool builtIn)
{
   uint16_t code = msg->getCode();
   if (msg->isBinary() || msg->isControl() || code == CMD_REQUEST_COMPLETED)
      return false;
   auto hold = std::make_shared<ServingHold>();
   TestAgentSubagents *host = hold->host();
   if (host == nullptr || &host->agent() != &session.agent())
      return false;
   bool metric = (code == CMD_GET_PARAMETER || code == CMD_GET_LIST || code == CMD_GET_TABLE);
   if (metric ? !DeclaresMetric(*host, *msg) : ((builtIn && !host->takesOver(code)) || !HasCommandHandler(*host)))
      return false;

   std::shared_ptr<TestAgentSession> self = session.shared_from_this();
   std::shared_ptr<OVCPMessage> request(msg.release());
   session.runDetached(
       [hold, host, self, request, metric]
       {
          TestAgentCommSession comm(self);
          int version = self->config().protocolVersion;
          std::unique_ptr<OVCPMessage> reply =
              metric ? ServeMetric(*host, &comm, *request, version) : ServeCommand(*host, &comm, *request, version);
          if (reply == nullptr)
          {
             reply = std::make_unique<OVCPMessage>(CMD_REQUEST_COMPLETED, request->getId(), version);
             reply->setField(VID_RCC, static_cast<uint32_t>(ERR_UNKNOWN_COMMAND));
          }
          self->sendMessage(reply.get());
       });
   return true;
}
