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

#include <cstring>
#include <strings.h>

#define DEBUG_TAG L"ldap"

namespace
{
// Limits each search request separately, so a paged read or a long member list can take longer in
// total.
const int SEARCH_TIME_LIMIT_SECONDS = 10;
// An array rather than a pointer, so that sizeof gives its length: 14 bytes with the terminator,
// 13 characters to compare.
const char RANGE_PREFIX[] = "member;range=";

bool SameAttribute(const berval &name, const std::string &configured)
{
   // An empty configured name means the field is not mapped and matches nothing. The lengths are
   // compared first because strncasecmp over name.bv_len characters would otherwise accept a mere
   // prefix, such as "mail" for a configured "mailbox".
   return !configured.empty() && name.bv_len == configured.size() && strncasecmp(name.bv_val, configured.c_str(), name.bv_len) == 0;
}

bool IsAttribute(const berval &name, const char *attribute)
{
   // The whole name must match, so "member" does not match "member;range=0-1499"; that form is
   // left to IsRangeAttribute, and its values are not added twice.
   size_t length = strlen(attribute);
   return name.bv_len == length && strncasecmp(name.bv_val, attribute, length) == 0;
}

bool IsRangeAttribute(const berval &name)
{
   size_t length = sizeof(RANGE_PREFIX) - 1;
   return name.bv_len >= length && strncasecmp(name.bv_val, RANGE_PREFIX, length) == 0;
}

// The bounds of one chunk of a group's member list, both inclusive. A high of -1 ends the loop in
// updateMembers.
struct MemberRange
{
   int low;
   int high;
};

// "member;range=low-high", high "*" for the last chunk (-1); both -1
// when the name has no range.
MemberRange ParseMemberRange(const std::string &attribute)
{
   // For "member;range=0-1499" the equals sign is at 12 and the dash at 14, which gives low 0 and
   // high 1499; "member;range=1500-*" gives 1500 and -1. The dash is looked for after the equals
   // sign, so one earlier in the name is not taken for the separator.
   size_t equals = attribute.find('=');
   size_t dash = (equals != std::string::npos) ? attribute.find('-', equals) : std::string::npos;
   if (dash == std::string::npos)
      return {-1, -1};
   int low = atoi(attribute.c_str() + equals + 1);
   int high = (attribute[dash + 1] == '*') ? -1 : atoi(attribute.c_str() + dash + 1);
   return {low, high};
}

// The value's length goes along because a berval is counted, not necessarily ended by a zero.
std::wstring WideFromValue(const berval &value)
{
   return WideFromLDAP(value.bv_val, value.bv_len);
}

// Adds to the members already collected, so it can be called once per chunk. The array ends at an
// entry with a null bv_val, and a null array adds nothing.
void AddMembers(LDAP_Object *object, const berval *values, const wchar_t *context)
{
   for (int i = 0; values != nullptr && values[i].bv_val != nullptr; i++)
   {
      std::wstring member = WideFromValue(values[i]);
      ovlog_debug_tag(DEBUG_TAG, 7, L"%ls: member = %ls", context, member.c_str());
      object->members.insert(std::move(member));
   }
}

// Each value as raw bytes, for the unique id of binary attributes.
std::vector<std::string> RawValues(const berval *values)
{
   std::vector<std::string> raw;
   for (int i = 0; values != nullptr && values[i].bv_val != nullptr; i++)
      raw.emplace_back(values[i].bv_val, values[i].bv_len);
   return raw;
}

// For attributes kept as a single text: further values are ignored, and an attribute without
// values gives nullopt instead of an empty text.
std::optional<std::wstring> FirstValue(const berval *values)
{
   if (values == nullptr || values[0].bv_val == nullptr)
      return std::nullopt;
   return WideFromValue(values[0]);
}

// The first objectClass value that names the user class (asked first) or
// the group class decides; the classes joined for the log otherwise.
LDAPObjectType ClassifyEntry(const berval *classes, const std::wstring &userClass, const std::wstring &groupClass, std::wstring *joined)
{
   // With the user class "user", the values "top", "person", "user" collect "top,person" in joined
   // and then return USER. The comparison is exact, letter case included, and an empty configured
   // class matches no value.
   for (int i = 0; classes != nullptr && classes[i].bv_val != nullptr; i++)
   {
      std::wstring value = WideFromValue(classes[i]);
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

// An entry's DN and attributes as the reply holds them, read without
// copies: names and values point into the reply, so they are valid while
// it is.
class EntryAttributes
{
 public:
   // The name's text belongs to the reply; the values array itself is allocated by the library and
   // released in the destructor.
   struct Attribute
   {
      berval name;
      berval *values;
   };

   EntryAttributes(LDAP *session, LDAPMessage *entry)
   {
      BerElement *ber = nullptr;
      // Must come before the attribute loop: this call creates the BerElement and leaves it
      // positioned at the entry's first attribute, from where each ldap_get_attribute_ber call
      // moves one further.
      m_valid = ldap_get_dn_ber(session, entry, &ber, &m_dn) == LDAP_SUCCESS;
      while (m_valid)
      {
         Attribute attribute = {{0, nullptr}, nullptr};
         // After the last attribute the library reports success with a null name, so both
         // conditions end the loop.
         if (ldap_get_attribute_ber(session, entry, ber, &attribute.name, &attribute.values) != LDAP_SUCCESS ||
             attribute.name.bv_val == nullptr)
            break;
         m_attributes.push_back(attribute);
      }
      // The 0 frees the BerElement but not its buffer, which belongs to the reply and is still
      // used by the DN, the names and the values.
      ber_free(ber, 0);
   }
   ~EntryAttributes()
   {
      // Frees the array alone. The strings its elements point at lie in the reply, so a call that
      // also frees each string, such as ber_bvecfree, would corrupt memory.
      for (Attribute &attribute : m_attributes)
         ber_memfree(attribute.values);
   }
   // A copy would hold the same values arrays and free them a second time.
   EntryAttributes(const EntryAttributes &) = delete;
   EntryAttributes &operator=(const EntryAttributes &) = delete;

   bool valid() const { return m_valid; }
   const berval &dn() const { return m_dn; }
   const std::vector<Attribute> &attributes() const { return m_attributes; }
   // Null when the entry lacks the attribute, which ClassifyEntry accepts as an empty list.
   const berval *values(const char *name) const
   {
      for (const Attribute &attribute : m_attributes)
         if (IsAttribute(attribute.name, name))
            return attribute.values;
      return nullptr;
   }

 private:
   berval m_dn = {0, nullptr};
   std::vector<Attribute> m_attributes;
   bool m_valid;
};
} // namespace

// Splits at each semicolon that has no backslash before it: "dc=a;dc=b" gives two bases, while
// "ou=x\;y,dc=a" stays one and keeps its backslash. An empty setting gives one empty base, not an
// empty list.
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

// Reads the base in one request. Entries that come with a size limit error are dropped, because
// the caller then reads the same base again in pages from the start.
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
   // Runs on failure too, since the library can hand back a result along with an error code.
   ldap_msgfree(result);
   return rc;
}

// One page under the control: its entries go to fillLists, the next
// page's cookie to *cookie (empty after the last page).
int LDAPConnection::readPage(const std::string &base, const std::string &filter, berval *cookie)
{
   LDAPControl *pageControl = nullptr;
   // The cookie has a null value for the first page and afterwards is the one the previous page
   // returned. The 1 marks the control critical, so a server that cannot page must refuse the
   // search instead of ignoring the control.
   int rc = ldap_create_page_control(m_session, static_cast<ber_int_t>(m_pageSize), cookie, 1, &pageControl);
   // The control already holds its own encoding of the cookie. Clearing the old value here means
   // that every return below leaves the caller either nothing or a new cookie to free.
   ber_memfree(cookie->bv_val);
   *cookie = {0, nullptr};
   if (rc != LDAP_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::readInPages(): could not create page control (%ls)", describeError(rc).c_str());
      return rc;
   }
   LDAPControl *serverControls[] = {pageControl, nullptr};
   timeval limit = {SEARCH_TIME_LIMIT_SECONDS, 0};
   LDAPMessage *result = nullptr;
   ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::readInPages(): search base DN = %hs", base.c_str());
   rc = ldap_search_ext_s(m_session, base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), nullptr, 0, serverControls, nullptr, &limit,
                          LDAP_NO_LIMIT, &result);
   ldap_control_free(pageControl);
   // A partial result still carries entries and a page control, so it is processed like a full
   // page.
   if (rc != LDAP_SUCCESS && rc != LDAP_PARTIAL_RESULTS)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::readInPages(): error reading result page (%ls)", describeError(rc).c_str());
      ldap_msgfree(result);
      return rc;
   }
   LDAPControl **returnedControls = nullptr;
   int resultCode = LDAP_SUCCESS;
   // The final 0 keeps the reply alive after parsing, as fillLists still has to walk its entries;
   // it is freed just below.
   rc = ldap_parse_result(m_session, result, &resultCode, nullptr, nullptr, nullptr, &returnedControls, 0);
   if (rc != LDAP_SUCCESS)
      ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::readInPages(): error parsing results (%ls)", describeError(rc).c_str());
   else
      fillLists(result);
   ldap_msgfree(result);
   if (rc == LDAP_SUCCESS)
      rc = readPageCookie(returnedControls, cookie);
   ldap_controls_free(returnedControls);
   return rc;
}

// The cookie is opaque and may hold zero bytes: it goes back as it came.
int LDAPConnection::readPageCookie(LDAPControl **controls, berval *cookie)
{
   // A reply without the paging control counts as an error. Taken as the last page, it could make
   // an incomplete read look complete, and the accounts not read would then count as vanished.
   LDAPControl *response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, controls, nullptr);
   ber_int_t estimate = 0;
   int rc = (response != nullptr) ? ldap_parse_pageresponse_control(m_session, response, &estimate, cookie) : LDAP_CONTROL_NOT_FOUND;
   if (rc != LDAP_SUCCESS)
      ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::readInPages(): error parsing page control (%ls)", describeError(rc).c_str());
   return rc;
}

int LDAPConnection::readInPages(const std::wstring &baseDn)
{
   ovlog_debug_tag(DEBUG_TAG, 6, L"LDAPConnection::readInPages(): reading directory in pages");
   std::string base = UTF8ForLDAP(baseDn);
   std::string filter = UTF8ForLDAP(m_searchFilter);
   berval cookie = {0, nullptr};
   int rc;
   // The first request has no cookie yet, so the test comes after the page. With a page size of
   // 1000, 2500 entries take three rounds, and the empty cookie of the third ends the loop.
   do
   {
      rc = readPage(base, filter, &cookie);
   } while (rc == LDAP_SUCCESS && cookie.bv_val != nullptr && cookie.bv_len > 0);
   // An empty final cookie can still have an allocated value, and a failed page leaves it null,
   // which ber_memfree accepts.
   ber_memfree(cookie.bv_val);
   return rc;
}

void LDAPConnection::fillLists(LDAPMessage *result)
{
   // One hook object serves all entries of this result, so it is created outside the loop.
   LDAPHookScript hook;
   ovlog_debug_tag(DEBUG_TAG, 6, L"LDAPConnection::fillLists(): Found entry count: %d", ldap_count_entries(m_session, result));
   for (LDAPMessage *entry = ldap_first_entry(m_session, result); entry != nullptr; entry = ldap_next_entry(m_session, entry))
   {
      auto object = std::make_unique<LDAP_Object>();
      std::wstring dn;
      // The order matters: the script sees fields already filled in, is not run for entries that
      // are neither user nor group, and can change the object before storeEntry checks and indexes
      // it.
      if (readEntry(entry, object.get(), &dn) && hook.accepts(object.get(), dn))
         storeEntry(std::move(object), dn);
   }
}

// False for an entry that is neither user nor group.
bool LDAPConnection::readEntry(LDAPMessage *entry, LDAP_Object *object, std::wstring *dn)
{
   EntryAttributes attributes(m_session, entry);
   if (!attributes.valid())
      return false;
   *dn = WideFromValue(attributes.dn());
   ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::fillLists(): Found DN: %ls", dn->c_str());
   std::wstring joined;
   object->type = ClassifyEntry(attributes.values("objectClass"), m_userClass, m_groupClass, &joined);
   if (object->type == LDAPObjectType::OTHER)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::fillLists(): %ls is not a user or a group (classes: %ls)", dn->c_str(),
                      joined.c_str());
      return false;
   }
   // Users and groups take their name and unique id from separately configured attributes; the
   // other mapped attributes are shared.
   bool isUser = (object->type == LDAPObjectType::USER);
   const std::string &nameAttr = isUser ? m_userNameAttr : m_groupNameAttr;
   const std::string &idAttr = isUser ? m_userIdAttr : m_groupIdAttr;
   // The tests are independent, not an else chain, so one attribute can fill several fields, for
   // example when the login name and the email are both mapped to "mail".
   for (const auto &[name, values] : attributes.attributes())
   {
      if (SameAttribute(name, m_fullNameAttr))
         object->fullName = FirstValue(values);
      if (SameAttribute(name, nameAttr))
         object->loginName = FirstValue(values);
      if (SameAttribute(name, m_descriptionAttr))
         object->description = FirstValue(values);
      if (SameAttribute(name, m_emailAttr))
         object->email = FirstValue(values);
      if (SameAttribute(name, m_phoneAttr))
         object->phoneNumber = FirstValue(values);
      if (SameAttribute(name, idAttr))
      {
         // An empty result leaves the id unset, and the user database then finds the object by its
         // DN.
         std::wstring id = uniqueIdOf(RawValues(values));
         if (!id.empty())
            object->id = id;
      }
      if (IsAttribute(name, "member"))
         AddMembers(object, values, L"LDAPConnection::fillLists()");
      if (IsRangeAttribute(name))
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"LDAPConnection::fillLists(): there are more members, than can be provided in one request");
         // The values passed on stay valid during the further searches, because those have replies
         // of their own and this entry's reply is freed after fillLists.
         updateMembers(object, std::string(name.bv_val, name.bv_len), values, std::string(attributes.dn().bv_val, attributes.dn().bv_len));
      }
   }
   return true;
}

// Large groups come in chunks: each request asks for the members after the
// last chunk's high end until the server marks the final one with "*".
void LDAPConnection::updateMembers(LDAP_Object *object, const std::string &rangeAttribute, const berval *values, const std::string &groupDn)
{
   // A first chunk "member;range=0-1499" leads to a request for "member;range=1500-*". A reply
   // named "member;range=1500-2999" leads to one from 3000, and a reply named
   // "member;range=3000-*" sets high to -1 and ends the loop.
   MemberRange range = ParseMemberRange(rangeAttribute);
   AddMembers(object, values, L"LDAPConnection::updateMembers()");
   while (range.high != -1)
   {
      char attribute[64];
      snprintf(attribute, sizeof(attribute), "member;range=%d-*", range.high + 1);
      char *attributeList[] = {attribute, nullptr};
      timeval limit = {SEARCH_TIME_LIMIT_SECONDS, 0};
      LDAPMessage *result = nullptr;
      ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::updateMembers(): request members id %hs group: %hs", attribute, groupDn.c_str());
      int rc = ldap_search_ext_s(m_session, groupDn.c_str(), LDAP_SCOPE_SUBTREE, "(objectClass=*)", attributeList, 0, nullptr, nullptr,
                                 &limit, LDAP_NO_LIMIT, &result);
      if (rc != LDAP_SUCCESS)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::updateMembers(): could not get search results (%ls)", describeError(rc).c_str());
         ldap_msgfree(result);
         return;
      }
      ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::updateMembers(): Found entry count: %d", ldap_count_entries(m_session, result));
      // Shows whether the reply moved the range on. Without a range attribute high would keep its
      // value, and the same request would be repeated without end.
      bool gotRange = false;
      for (LDAPMessage *entry = ldap_first_entry(m_session, result); entry != nullptr; entry = ldap_next_entry(m_session, entry))
      {
         EntryAttributes attributes(m_session, entry);
         for (const auto &[name, chunk] : attributes.attributes())
         {
            if (!IsRangeAttribute(name))
               continue;
            gotRange = true;
            range = ParseMemberRange(std::string(name.bv_val, name.bv_len));
            AddMembers(object, chunk, L"LDAPConnection::updateMembers()");
         }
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
   // The user database needs a login name to name the object. An entry skipped here, or refused by
   // the hook, is in neither map, so an account it had before is handled as vanished by
   // RemoveDeletedLDAPEntry.
   if (!object->loginName.has_value())
   {
      ovlog_debug_tag(DEBUG_TAG, 7,
                      L"LDAPConnection::fillLists(): Unknown object (skipped): DN: %ls, login name: %ls, full name: %ls, description: %ls",
                      dn.c_str(), TextOrNull(object->loginName), TextOrNull(object->fullName), TextOrNull(object->description));
      return;
   }
   bool isUser = (object->type == LDAPObjectType::USER);
   if (isUser)
      ovlog_debug_tag(
          DEBUG_TAG, 7,
          L"LDAPConnection::fillLists(): User: DN: %ls, login name: %ls, full name: %ls, description: %ls, email: %ls, phone: %ls",
          dn.c_str(), TextOrNull(object->loginName), TextOrNull(object->fullName), TextOrNull(object->description),
          TextOrNull(object->email), TextOrNull(object->phoneNumber));
   else
      ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::fillLists(): Group: DN: %ls, login name: %ls, full name: %ls, description: %ls",
                      dn.c_str(), TextOrNull(object->loginName), TextOrNull(object->fullName), TextOrNull(object->description));
   // The DN map owns the objects, and the id map holds plain pointers to them; each change must
   // keep the two in step.
   LDAPObjectsByDn &byDn = isUser ? m_usersByDn : m_groupsByDn;
   LDAPObjectsById &byId = isUser ? m_usersById : m_groupsById;
   const std::string &idAttr = isUser ? m_userIdAttr : m_groupIdAttr;
   // A later entry of the same DN replaces the earlier one, which its id
   // must no longer point at.
   auto previous = byDn.find(dn);
   if (previous != byDn.end() && previous->second->id.has_value())
      byId.erase(*previous->second->id);
   // The pointer is taken before the move below empties the unique_ptr. It stays valid afterwards,
   // since the move hands over ownership without moving the object itself.
   if (!idAttr.empty() && object->id.has_value())
      byId[*object->id] = object.get();
   byDn[dn] = std::move(object);
}

// Uses both maps for the removal: an account counts as found by its id or its DN, so one whose
// entry moved to another DN is kept through its id.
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
   // A second pass, after all groups were created or updated, because members are looked up by DN
   // in the user database. A group that lists another new group finds it whichever comes first.
   for (const auto &[dn, entry] : m_groupsByDn)
      SyncGroupMembers(dn.c_str(), *entry);
}

void LDAPConnection::syncUsers()
{
   initLDAP();
   uint32_t rcc = loginLDAP(true);
   // Returns before anything is read or compared, so a failed login leaves the user database as it
   // was.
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
   // A base that fails does not stop the loop, so the log shows the error of each one. A single
   // failure still blocks the update below, because users under the unread base would look
   // deleted.
   for (const std::wstring &baseDn : splitSearchBase(m_searchBase))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"LDAPConnection::syncUsers(): search base DN = %ls", baseDn.c_str());
      bool sizeLimitExceeded = false;
      int rc = searchBase(baseDn, &sizeLimitExceeded);
      if (sizeLimitExceeded)
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"LDAPConnection::syncUsers(): got LDAP_SIZELIMIT_EXCEEDED, will use paged read");
         // Replaces the size limit error, so a base counts as read when its paged read succeeds.
         rc = readInPages(baseDn);
      }
      if (rc != LDAP_SUCCESS)
      {
         failure = describeError(rc);
         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"LDAP user synchronization: could not get search results (%ls)", failure.c_str());
      }
   }
   // The directory is no longer needed from here on: the maps hold converted copies, not pointers
   // into replies.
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
      // Users go before groups, so that new users are already in the database when the group
      // members are matched by DN.
      compareUserLists();
      compareGroupList();
      UpdateAccessRightsOfAllSessions();
   }
   // The id maps are emptied before the DN maps that own the objects, so no pointer outlives its
   // object.
   m_usersById.clear();
   m_usersByDn.clear();
   m_groupsById.clear();
   m_groupsByDn.clear();
}
