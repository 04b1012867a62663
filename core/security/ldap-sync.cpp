// One directory synchronisation run: the entries under each base DN, read whole or in pages
// when the server's size limit refuses that, classified by object class, mapped to user and
// group fields, passed by the library hook script, and handed to the user database only when
// every base DN was read.
#include "ldap-hook-script.h"
#include "ldap-text.h"
#include "ovcore-security-ldap.h"

#include <ldap.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovthreadpool.h>
#include <ovunicode.h>

#include <cstring>
#include <strings.h>

#define DEBUG_TAG L"ldap"

namespace
{
const int SEARCH_TIME_LIMIT_SECONDS = 10;
const char RANGE_PREFIX[] = "member;range=";




bool SameAttribute(const char *name, const std::string &configured)
{
   return !configured.empty() && strcasecmp(name, configured.c_str()) == 0;
}

struct MemberRange
{
   int low;
   int high;
};

// "member;range=low-high", high "*" for the last chunk (-1); both -1
// when the name has no range.
MemberRange ParseMemberRange(const char *attribute)
{
   const char *equals = strchr(attribute, '=');
   const char *dash = (equals != nullptr) ? strchr(equals, '-') : nullptr;
   if (dash == nullptr)
      return {-1, -1};
   int low = atoi(equals + 1);
   int high = (dash[1] == '*') ? -1 : atoi(dash + 1);
   return {low, high};
}

bool IsRangeAttribute(const char *name)
{
   return strncasecmp(name, RANGE_PREFIX, sizeof(RANGE_PREFIX) - 1) == 0;
}

void AddMembers(LDAP_Object *object, berval **values, const wchar_t *context)
{
   for (int i = 0; values != nullptr && values[i] != nullptr; i++)
   {
      std::wstring member = WideFromLDAP(values[i]->bv_val, values[i]->bv_len);
      ovlog_debug_tag(DEBUG_TAG, 7, L"%ls: member = %ls", context, member.c_str());
      object->members.insert(member);
   }
}

// Each value as raw bytes, for the unique id of binary attributes.
std::vector<std::string> RawValues(berval **values)
{
   std::vector<std::string> raw;
   for (int i = 0; values != nullptr && values[i] != nullptr; i++)
      raw.emplace_back(values[i]->bv_val, values[i]->bv_len);
   return raw;
}

std::optional<std::wstring> FirstValue(berval **values)
{
   if (values == nullptr || values[0] == nullptr)
      return std::nullopt;
   return WideFromLDAP(values[0]->bv_val, values[0]->bv_len);
}

// The first objectClass value that names the user class (asked first) or
// the group class decides; the classes joined for the log otherwise.
LDAPObjectType ClassifyEntry(berval **classes, const std::wstring &userClass, const std::wstring &groupClass, std::wstring *joined)
{
   for (int i = 0; classes != nullptr && classes[i] != nullptr; i++)
   {
      std::wstring value = WideFromLDAP(classes[i]->bv_val, classes[i]->bv_len);
      if (!userClass.empty() && value == userClass)
         return LDAPObjectType::USER;
      if (!groupClass.empty() && value == groupClass)
         return LDAPObjectType::GROUP;
      if (!joined->empty())
         *joined += L",";
      *joined += value;
   }
   return LDAPObjectType::OTHER;
}

} // namespace

std::vector<std::wstring> LDAPConnection::splitSearchBase(const std::wstring &searchBase)
{
   std::vector<std::wstring> bases;
   std::wstring current;
   for (size_t i = 0; i < searchBase.size(); i++)
   {
      if (searchBase[i] == L';' && (i == 0 || searchBase[i - 1] != L'\\'))
      {
         bases.push_back(current);
         current.clear();
      }
      else
      {
         current += searchBase[i];
      }
   }
   bases.push_back(current);
   return bases;
}

int LDAPConnection::searchBase(const std::wstring &baseDn, bool *sizeLimitExceeded)
{
   std::string base = UTF8ForLDAP(baseDn);
   std::string filter = UTF8ForLDAP(m_searchFilter);
   timeval limit = {SEARCH_TIME_LIMIT_SECONDS, 0};
   LDAPMessage *result = nullptr;
   int rc = ldap_search_ext_s(m_session, base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), nullptr, 0, nullptr, nullptr, &limit,
                              LDAP_NO_LIMIT, &result);
   *sizeLimitExceeded = (rc == LDAP_SIZELIMIT_EXCEEDED);
   if (rc == LDAP_SUCCESS)
      fillLists(result);
   ldap_msgfree(result);
   return rc;
}

int LDAPConnection::readInPages(const std::wstring &baseDn)
{
   ovlog_debug_tag(DEBUG_TAG, 6, L"LDAPConnection::readInPages(): reading directory in pages");
   std::string base = UTF8ForLDAP(baseDn);
   std::string filter = UTF8ForLDAP(m_searchFilter);
   berval cookie = {0, nullptr};
   berval *nextCookie = nullptr;
   int rc;
   while (true)
   {
      LDAPControl *pageControl = nullptr;
      rc = ldap_create_page_control(m_session, static_cast<ber_int_t>(m_pageSize), &cookie, 1, &pageControl);
      ber_bvfree(nextCookie);
      nextCookie = nullptr;
      if (rc != LDAP_SUCCESS)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::readInPages(): could not create page control (%ls)", describeError(rc).c_str());
         break;
      }
      LDAPControl *serverControls[] = {pageControl, nullptr};
      timeval limit = {SEARCH_TIME_LIMIT_SECONDS, 0};
      LDAPMessage *result = nullptr;
      ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::readInPages(): search base DN = %ls", baseDn.c_str());
      rc = ldap_search_ext_s(m_session, base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), nullptr, 0, serverControls, nullptr, &limit,
                             LDAP_NO_LIMIT, &result);
      ldap_control_free(pageControl);
      if (rc != LDAP_SUCCESS && rc != LDAP_PARTIAL_RESULTS)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::readInPages(): error reading result page (%ls)", describeError(rc).c_str());
         ldap_msgfree(result);
         break;
      }
      LDAPControl **returnedControls = nullptr;
      int resultCode = LDAP_SUCCESS;
      rc = ldap_parse_result(m_session, result, &resultCode, nullptr, nullptr, nullptr, &returnedControls, 0);
      if (rc != LDAP_SUCCESS)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::readInPages(): error parsing results (%ls)", describeError(rc).c_str());
         ldap_msgfree(result);
         break;
      }
      fillLists(result);
      ldap_msgfree(result);
      LDAPControl *response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returnedControls, nullptr);
      ber_int_t estimate = 0;
      berval responseCookie = {0, nullptr};
      rc = (response != nullptr) ? ldap_parse_pageresponse_control(m_session, response, &estimate, &responseCookie) : LDAP_CONTROL_NOT_FOUND;
      ldap_controls_free(returnedControls);
      if (rc != LDAP_SUCCESS)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::readInPages(): error parsing page control (%ls)", describeError(rc).c_str());
         break;
      }
      if (responseCookie.bv_val == nullptr || responseCookie.bv_len == 0)
      {
         ber_memfree(responseCookie.bv_val);
         break;
      }
      // The cookie is opaque and may hold zero bytes: it goes back as it came.
      nextCookie = ber_bvdup(&responseCookie);
      ber_memfree(responseCookie.bv_val);
      cookie = *nextCookie;
   }
   ber_bvfree(nextCookie);
   return rc;
}

void LDAPConnection::fillLists(LDAPMessage *result)
{
   LDAPHookScript hook;
   ovlog_debug_tag(DEBUG_TAG, 6, L"LDAPConnection::fillLists(): Found entry count: %d", ldap_count_entries(m_session, result));
   for (LDAPMessage *entry = ldap_first_entry(m_session, result); entry != nullptr; entry = ldap_next_entry(m_session, entry))
   {
      char *dnText = ldap_get_dn(m_session, entry);
      if (dnText == nullptr)
         continue;
      std::string dn = dnText;
      ldap_memfree(dnText);
      std::wstring wideDn = WideFromLDAP(dn.c_str());
      ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::fillLists(): Found DN: %ls", wideDn.c_str());
      berval **classes = ldap_get_values_len(m_session, entry, "objectClass");
      std::wstring joined;
      auto object = std::make_unique<LDAP_Object>();
      object->type = ClassifyEntry(classes, m_userClass, m_groupClass, &joined);
      ldap_value_free_len(classes);
      if (object->type == LDAPObjectType::OTHER)
      {
         ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::fillLists(): %ls is not a user or a group (classes: %ls)", wideDn.c_str(),
                         joined.c_str());
         continue;
      }
      readAttributes(entry, object.get(), dn);
      if (!hook.accepts(object.get(), wideDn))
         continue;
      storeEntry(std::move(object), wideDn);
   }
}

void LDAPConnection::readAttributes(LDAPMessage *entry, LDAP_Object *object, const std::string &dn)
{
   bool isUser = (object->type == LDAPObjectType::USER);
   const std::string &idAttr = isUser ? m_userIdAttr : m_groupIdAttr;
   BerElement *ber = nullptr;
   for (char *name = ldap_first_attribute(m_session, entry, &ber); name != nullptr; name = ldap_next_attribute(m_session, entry, ber))
   {
      berval **values = ldap_get_values_len(m_session, entry, name);
      if (SameAttribute(name, m_fullNameAttr))
         object->fullName = FirstValue(values);
      if (SameAttribute(name, isUser ? m_userNameAttr : m_groupNameAttr))
         object->loginName = FirstValue(values);
      if (SameAttribute(name, m_descriptionAttr))
         object->description = FirstValue(values);
      if (SameAttribute(name, m_emailAttr))
         object->email = FirstValue(values);
      if (SameAttribute(name, m_phoneAttr))
         object->phoneNumber = FirstValue(values);
      if (SameAttribute(name, idAttr))
      {
         std::wstring id = uniqueIdOf(RawValues(values));
         if (!id.empty())
            object->id = id;
      }
      if (strcasecmp(name, "member") == 0)
         AddMembers(object, values, L"LDAPConnection::fillLists()");
      if (IsRangeAttribute(name))
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"LDAPConnection::fillLists(): there are more members, than can be provided in one request");
         updateMembers(object, name, values, dn);
      }
      ldap_value_free_len(values);
      ldap_memfree(name);
   }
   ber_free(ber, 0);
}

// Large groups come in chunks: each request asks for the members after the
// last chunk's high end until the server marks the final one with "*".
void LDAPConnection::updateMembers(LDAP_Object *object, const char *rangeAttribute, berval **values, const std::string &groupDn)
{
   MemberRange range = ParseMemberRange(rangeAttribute);
   AddMembers(object, values, L"LDAPConnection::updateMembers()");
   while (range.high != -1)
   {
      char attribute[64];
      snprintf(attribute, sizeof(attribute), "member;range=%d-*", range.high + 1);
      char *attributes[] = {attribute, nullptr};
      timeval limit = {SEARCH_TIME_LIMIT_SECONDS, 0};
      LDAPMessage *result = nullptr;
      ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::updateMembers(): request members id %hs group: %hs", attribute, groupDn.c_str());
      int rc = ldap_search_ext_s(m_session, groupDn.c_str(), LDAP_SCOPE_SUBTREE, "(objectClass=*)", attributes, 0, nullptr, nullptr, &limit,
                                 LDAP_NO_LIMIT, &result);
      if (rc != LDAP_SUCCESS)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::updateMembers(): could not get search results (%ls)", describeError(rc).c_str());
         ldap_msgfree(result);
         return;
      }
      ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::updateMembers(): Found entry count: %d", ldap_count_entries(m_session, result));
      bool gotRange = false;
      for (LDAPMessage *entry = ldap_first_entry(m_session, result); entry != nullptr; entry = ldap_next_entry(m_session, entry))
      {
         BerElement *ber = nullptr;
         for (char *name = ldap_first_attribute(m_session, entry, &ber); name != nullptr; name = ldap_next_attribute(m_session, entry, ber))
         {
            if (IsRangeAttribute(name))
            {
               gotRange = true;
               range = ParseMemberRange(name);
               berval **chunk = ldap_get_values_len(m_session, entry, name);
               AddMembers(object, chunk, L"LDAPConnection::updateMembers()");
               ldap_value_free_len(chunk);
            }
            ldap_memfree(name);
         }
         ber_free(ber, 0);
      }
      ldap_msgfree(result);
      if (!gotRange)
         return;
      if (range.low == -1)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::updateMembers(): member start interval returned as %d", range.low);
         return;
      }
   }
}

void LDAPConnection::storeEntry(std::unique_ptr<LDAP_Object> object, const std::wstring &dn)
{
   if (!object->loginName.has_value())
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::fillLists(): Unknown object (skipped): DN: %ls, login name: %ls, full name: %ls, description: %ls",
                      dn.c_str(), TextOrNull(object->loginName), TextOrNull(object->fullName), TextOrNull(object->description));
      return;
   }
   bool isUser = (object->type == LDAPObjectType::USER);
   if (isUser)
      ovlog_debug_tag(DEBUG_TAG, 7,
                      L"LDAPConnection::fillLists(): User: DN: %ls, login name: %ls, full name: %ls, description: %ls, email: %ls, phone: %ls",
                      dn.c_str(), TextOrNull(object->loginName), TextOrNull(object->fullName), TextOrNull(object->description),
                      TextOrNull(object->email), TextOrNull(object->phoneNumber));
   else
      ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::fillLists(): Group: DN: %ls, login name: %ls, full name: %ls, description: %ls",
                      dn.c_str(), TextOrNull(object->loginName), TextOrNull(object->fullName), TextOrNull(object->description));
   LDAPObjectsByDn &byDn = isUser ? m_usersByDn : m_groupsByDn;
   LDAPObjectsById &byId = isUser ? m_usersById : m_groupsById;
   const std::string &idAttr = isUser ? m_userIdAttr : m_groupIdAttr;
   // A later entry of the same DN replaces the earlier one, which its id
   // must no longer point at.
   auto previous = byDn.find(dn);
   if (previous != byDn.end() && previous->second->id.has_value())
      byId.erase(*previous->second->id);
   if (!idAttr.empty() && object->id.has_value())
      byId[*object->id] = object.get();
   byDn[dn] = std::move(object);
}

void LDAPConnection::compareUserLists()
{
   for (const auto &[dn, entry] : m_usersByDn)
      UpdateLDAPUser(dn.c_str(), *entry);
   RemoveDeletedLDAPEntry(m_usersByDn, m_usersById, m_deleteAction, true);
}

void LDAPConnection::compareGroupList()
{
   for (const auto &[dn, entry] : m_groupsByDn)
      UpdateLDAPGroup(dn.c_str(), *entry);
   RemoveDeletedLDAPEntry(m_groupsByDn, m_groupsById, m_deleteAction, false);
   for (const auto &[dn, entry] : m_groupsByDn)
      SyncGroupMembers(dn.c_str(), *entry);
}

void LDAPConnection::syncUsers()
{
   initLDAP();
   uint32_t rcc = loginLDAP(true);
   if (rcc != RCC_SUCCESS)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"LDAP user synchronization: login failed (error %u)", rcc);
      return;
   }
   m_usersById.clear();
   m_usersByDn.clear();
   m_groupsById.clear();
   m_groupsByDn.clear();

   std::wstring failure;
   for (const std::wstring &baseDn : splitSearchBase(m_searchBase))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"LDAPConnection::syncUsers(): search base DN = %ls", baseDn.c_str());
      bool sizeLimitExceeded = false;
      int rc = searchBase(baseDn, &sizeLimitExceeded);
      if (sizeLimitExceeded)
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"LDAPConnection::syncUsers(): got LDAP_SIZELIMIT_EXCEEDED, will use paged read");
         rc = readInPages(baseDn);
      }
      if (rc != LDAP_SUCCESS)
      {
         failure = describeError(rc);
         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"LDAP user synchronization: could not get search results (%ls)", failure.c_str());
      }
   }
   closeLDAPConnection();

   if (!failure.empty())
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"LDAP user synchronization failed (%ls)", failure.c_str());
   }
   else if (m_usersByDn.empty() && CountLDAPUsers() > 0)
   {
      // A read that found no user at all while users came from the
      // directory before is far likelier a wrong base, filter or right than
      // a directory emptied: applying it would disable or delete them all.
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                      L"LDAP user synchronization: directory returned no users while LDAP users exist, user database left unchanged");
   }
   else
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::syncUsers(): read completed, updating user database");
      compareUserLists();
      compareGroupList();
      ThreadPool *mainPool = ThreadPoolGetByName(L"MAIN");
      if (mainPool != nullptr)
         ThreadPoolExecute(mainPool, UpdateAccessRightsOfAllSessions);
   }
   m_usersById.clear();
   m_usersByDn.clear();
   m_groupsById.clear();
   m_groupsByDn.clear();
}
