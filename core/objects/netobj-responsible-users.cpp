// The users responsible for an object, with tags: its own list, those inherited from the parents,
// and their changes, each reported as an event and a log line.
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-user-directory.h"
#include "ovcore-sessions.h"
#include "ovcore-events-builder.h"

#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtext.h>

static const ResponsibleUser *FindResponsibleUser(const StructArray<ResponsibleUser> *list, uint32_t userId)
{
   if (list != nullptr)
      for (const ResponsibleUser &user : *list)
         if (user.userId == userId)
            return &user;
   return nullptr;
}

static bool TagMatches(const ResponsibleUser &user, const wchar_t *tag)
{
   return (tag == nullptr) || (wcscmp(user.tag, tag) == 0);
}

StructArray<ResponsibleUser> *NetObj::copyOwnResponsibleUsers(const wchar_t *tag) const
{
   auto copy = new StructArray<ResponsibleUser>();
   if (m_responsibleUsers != nullptr)
      for (const ResponsibleUser &user : *m_responsibleUsers)
         if (TagMatches(user, tag))
            copy->add(user);
   return copy;
}

StructArray<ResponsibleUser> *NetObj::getResponsibleUsers() const
{
   LockGuard guard(m_responsibleUsersLock);
   return copyOwnResponsibleUsers(nullptr);
}

StructArray<ResponsibleUser> *NetObj::getAllResponsibleUsers(const wchar_t *tag) const
{
   m_responsibleUsersLock.lock();
   StructArray<ResponsibleUser> *list = copyOwnResponsibleUsers(tag);
   m_responsibleUsersLock.unlock();
   getAllResponsibleUsersInternal(list, tag);
   return list;
}

void NetObj::getAllResponsibleUsersInternal(StructArray<ResponsibleUser> *list, const wchar_t *tag) const
{
   parentListLock.readLock();
   for (int i = 0; i < parentList.size(); i++)
   {
      auto parent = static_cast<const NetObj *>(parentList.get(i));
      parent->m_responsibleUsersLock.lock();
      if (parent->m_responsibleUsers != nullptr)
         for (const ResponsibleUser &user : *parent->m_responsibleUsers)
            if (TagMatches(user, tag) && (FindResponsibleUser(list, user.userId) == nullptr))
               list->add(user);
      parent->m_responsibleUsersLock.unlock();
      parent->getAllResponsibleUsersInternal(list, tag);
   }
   parentListLock.unlock();
}

namespace
{
// One reported change of a responsible user list, as event and log line.
class ResponsibleUserChange
{
 public:
   ResponsibleUserChange(const NetObj &object, const ResponsibleUser &user, ClientSession *session) : m_object(object), m_user(user)
   {
      NameOfUser(user.userId, m_userName);
      if (session != nullptr)
         NameOfUser(session->getUserId(), m_operator);
      else
         wcslcpy(m_operator, L"system", 64);
   }

   void added() const
   {
      ovlog_debug_tag(L"obj.data", 4, L"New responsible user %ls [%u] tag=%ls on object %ls [%u]", m_userName, m_user.userId, m_user.tag,
                      m_object.getName(), m_object.getId());
      post(SYS_RESPONSIBLE_USER_ADDED, nullptr);
   }
   void removed() const
   {
      ovlog_debug_tag(L"obj.data", 4, L"Responsible user %ls [%u] tag=\"%ls\" removed from object %ls [%u]", m_userName, m_user.userId,
                      m_user.tag, m_object.getName(), m_object.getId());
      post(SYS_RESPONSIBLE_USER_REMOVED, nullptr);
   }
   void tagChanged(const wchar_t *previousTag) const
   {
      ovlog_debug_tag(L"obj.data", 4, L"Responsible user %ls [%u] tag changed \"%ls\" -> \"%ls\" on object %ls [%u]", m_userName,
                      m_user.userId, previousTag, m_user.tag, m_object.getName(), m_object.getId());
      post(SYS_RESPONSIBLE_USER_MODIFIED, previousTag);
   }

 private:
   void post(uint32_t code, const wchar_t *previousTag) const
   {
      EventBuilder event(code, GetSystemEventSourceId());
      event.param(L"userId", m_user.userId, EventBuilder::OBJECT_ID_FORMAT).param(L"userName", m_userName).param(L"tag", m_user.tag);
      if (previousTag != nullptr)
         event.param(L"prevTag", previousTag);
      event.param(L"objectId", m_object.getId(), EventBuilder::OBJECT_ID_FORMAT)
          .param(L"objectName", m_object.getName())
          .param(L"operator", m_operator)
          .post();
   }

   const NetObj &m_object;
   const ResponsibleUser &m_user;
   wchar_t m_userName[256];
   wchar_t m_operator[256];
};
} // namespace

void NetObj::replaceResponsibleUsers(StructArray<ResponsibleUser> *list, ClientSession *session)
{
   if (m_responsibleUsers != nullptr)
      for (const ResponsibleUser &user : *m_responsibleUsers)
         if (FindResponsibleUser(list, user.userId) == nullptr)
            ResponsibleUserChange(*this, user, session).removed();
   if (list != nullptr)
      for (const ResponsibleUser &user : *list)
      {
         const ResponsibleUser *previous = FindResponsibleUser(m_responsibleUsers, user.userId);
         if (previous == nullptr)
            ResponsibleUserChange(*this, user, session).added();
         else if (wcscmp(previous->tag, user.tag) != 0)
            ResponsibleUserChange(*this, user, session).tagChanged(previous->tag);
      }

   if (!(g_flags & AF_SHUTDOWN))
      ForEachModuleEntry(&OVMODULE::pfResponsibleUsersChanged,
                         [&](const OVMODULE &, auto hook)
                         {
                            hook(this, m_responsibleUsers, list, session);
                            return false;
                         });

   delete m_responsibleUsers;
   m_responsibleUsers = list;
}

void NetObj::setResponsibleUsers(StructArray<ResponsibleUser> *list, ClientSession *session)
{
   m_responsibleUsersLock.lock();
   replaceResponsibleUsers(list, session);
   m_responsibleUsersLock.unlock();
   setModified(CHANGE_RESPONSIBLE_USERS);
}

// Copy and replacement happen under one hold of the lock, so concurrent
// updates of one object each start from the list the previous one left.
void NetObj::updateResponsibleUser(uint32_t userId, const wchar_t *tag, ClientSession *session)
{
   m_responsibleUsersLock.lock();
   StructArray<ResponsibleUser> *list = copyOwnResponsibleUsers(nullptr);
   auto user = const_cast<ResponsibleUser *>(FindResponsibleUser(list, userId));
   if (user == nullptr)
   {
      user = list->addPlaceholder();
      user->userId = userId;
   }
   wcslcpy(user->tag, (tag != nullptr) ? tag : L"", sizeof(user->tag) / sizeof(wchar_t));
   replaceResponsibleUsers(list, session);
   m_responsibleUsersLock.unlock();
   setModified(CHANGE_RESPONSIBLE_USERS);
}

bool NetObj::deleteResponsibleUser(uint32_t userId, ClientSession *session)
{
   m_responsibleUsersLock.lock();
   const ResponsibleUser *user = FindResponsibleUser(m_responsibleUsers, userId);
   if (user == nullptr)
   {
      m_responsibleUsersLock.unlock();
      return false;
   }
   StructArray<ResponsibleUser> *list = copyOwnResponsibleUsers(nullptr);
   list->remove(static_cast<int>(user - m_responsibleUsers->begin()));
   if (list->isEmpty())
   {
      delete list;
      list = nullptr;
   }
   replaceResponsibleUsers(list, session);
   m_responsibleUsersLock.unlock();
   setModified(CHANGE_RESPONSIBLE_USERS);
   return true;
}
