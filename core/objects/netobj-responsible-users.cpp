// The users responsible for an object, with tags: its own list, those inherited from the parents,
// and their changes, each logged and reported to whoever turns them into events.
#include "ovcore-kernel-generic-client-session.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-change-events.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-session-access.h"
#include "ovcore-objects-user-directory.h"

#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtext.h>

// Keeps an object's responsible users in a list guarded by m_responsibleUsersLock, where a null
// pointer means no users. updateResponsibleUser and deleteResponsibleUser edit a copy under the
// lock, setResponsibleUsers brings a finished list, and replaceResponsibleUsers compares old with
// new by user id, reports the differences, informs the modules and swaps. setModified follows
// after the unlock. Readers get heap copies that they must delete, and getAllResponsibleUsers adds
// the users of the parents, recursively upwards. The lookup here returns a pointer into the given
// list, or null when the list is null or lacks the id.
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

// The caller holds m_responsibleUsersLock and owns the copy. A null tag selects every user, and
// the order is kept, which deleteResponsibleUser relies on.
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
      // The first entry met for a user wins: with no tag asked for, user 7 tagged "a" on the
      // object and "b" on a parent is listed once, with "a".
      if (parent->m_responsibleUsers != nullptr)
         for (const ResponsibleUser &user : *parent->m_responsibleUsers)
            if (TagMatches(user, tag) && (FindResponsibleUser(list, user.userId) == nullptr))
               list->add(user);
      // Released before going further up, so the walk holds one user list lock at a time, while
      // the read locks on the parent lists stay held along the path.
      parent->m_responsibleUsersLock.unlock();
      parent->getAllResponsibleUsersInternal(list, tag);
   }
   parentListLock.unlock();
}

namespace
{
// One change of a responsible user list, reported and logged.
class ResponsibleUserChangeReport
{
 public:
   ResponsibleUserChangeReport(const NetObj &object, const ResponsibleUser &user, GenericClientSession *session)
       : m_object(object), m_user(user)
   {
      // The names are looked up once here, for both the log line and the report. Without a session
      // the operator is given as "system".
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
      report(ResponsibleUserChangeKind::ADDED, nullptr);
   }
   void removed() const
   {
      ovlog_debug_tag(L"obj.data", 4, L"Responsible user %ls [%u] tag=\"%ls\" removed from object %ls [%u]", m_userName, m_user.userId,
                      m_user.tag, m_object.getName(), m_object.getId());
      report(ResponsibleUserChangeKind::REMOVED, nullptr);
   }
   void tagChanged(const wchar_t *previousTag) const
   {
      ovlog_debug_tag(L"obj.data", 4, L"Responsible user %ls [%u] tag changed \"%ls\" -> \"%ls\" on object %ls [%u]", m_userName,
                      m_user.userId, previousTag, m_user.tag, m_object.getName(), m_object.getId());
      report(ResponsibleUserChangeKind::TAG_CHANGED, previousTag);
   }

 private:
   void report(ResponsibleUserChangeKind kind, const wchar_t *previousTag) const
   {
      ReportResponsibleUserChange({kind, m_object, m_user, m_userName, previousTag, m_operator});
   }

   const NetObj &m_object;
   // Refers into the old or the new list, so the report has to be made before
   // replaceResponsibleUsers deletes the old one.
   const ResponsibleUser &m_user;
   wchar_t m_userName[256];
   wchar_t m_operator[256];
};
} // namespace

// Needs m_responsibleUsersLock held and takes ownership of list, which may be null. For old users
// {1, 2} and new users {2, 3} it reports 1 as removed and 3 as added, and 2 just when its tag
// differs.
void NetObj::replaceResponsibleUsers(StructArray<ResponsibleUser> *list, GenericClientSession *session)
{
   if (m_responsibleUsers != nullptr)
      for (const ResponsibleUser &user : *m_responsibleUsers)
         if (FindResponsibleUser(list, user.userId) == nullptr)
            ResponsibleUserChangeReport(*this, user, session).removed();
   if (list != nullptr)
      for (const ResponsibleUser &user : *list)
      {
         const ResponsibleUser *previous = FindResponsibleUser(m_responsibleUsers, user.userId);
         if (previous == nullptr)
            ResponsibleUserChangeReport(*this, user, session).added();
         else if (wcscmp(previous->tag, user.tag) != 0)
            ResponsibleUserChangeReport(*this, user, session).tagChanged(previous->tag);
      }

   // The hooks get the old and the new list, so they run before the delete below. During shutdown
   // they are skipped.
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
   replaceResponsibleUsers(list, GenericSessionOf(session));
   m_responsibleUsersLock.unlock();
   setModified(CHANGE_RESPONSIBLE_USERS);
}

// Copy and replacement happen under one hold of the lock, so concurrent
// updates of one object each start from the list the previous one left.
void NetObj::updateResponsibleUser(uint32_t userId, const wchar_t *tag, GenericClientSession *session)
{
   m_responsibleUsersLock.lock();
   // A copy is edited, not the list in use, because replaceResponsibleUsers needs the previous
   // state to find out what changed.
   StructArray<ResponsibleUser> *list = copyOwnResponsibleUsers(nullptr);
   auto user = const_cast<ResponsibleUser *>(FindResponsibleUser(list, userId));
   if (user == nullptr)
   {
      user = list->addPlaceholder();
      user->userId = userId;
   }
   // A null tag is stored as empty text, and one too long for the array is cut to leave room for
   // the terminator.
   wcslcpy(user->tag, (tag != nullptr) ? tag : L"", sizeof(user->tag) / sizeof(wchar_t));
   replaceResponsibleUsers(list, session);
   m_responsibleUsersLock.unlock();
   setModified(CHANGE_RESPONSIBLE_USERS);
}

bool NetObj::deleteResponsibleUser(uint32_t userId, GenericClientSession *session)
{
   m_responsibleUsersLock.lock();
   const ResponsibleUser *user = FindResponsibleUser(m_responsibleUsers, userId);
   if (user == nullptr)
   {
      m_responsibleUsersLock.unlock();
      return false;
   }
   StructArray<ResponsibleUser> *list = copyOwnResponsibleUsers(nullptr);
   // The index comes from the current list and is applied to the copy. That holds because the copy
   // was made without a tag filter and so has the same entries in the same order.
   list->remove(static_cast<int>(user - m_responsibleUsers->begin()));
   // An emptied list becomes null, the same form setResponsibleUsersFromMessage uses for a count
   // of 0.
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
