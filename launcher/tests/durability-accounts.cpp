// The account changes of the durability tests (see durability-accounts.h).
#include "durability-accounts.h"

#include <gtest/gtest.h>
#include <jansson.h>

namespace
{
// Gives 0 unless the status is 201 and the body holds a non-zero integer "id". A body that is not
// JSON is harmless: jansson passes the null root through the lookup as 0 and ignores it on
// release. A 200 with id 12 still gives 0.
uint32_t CreatedAccountId(const WebReply &reply)
{
   json_t *root = json_loads(reply.body.c_str(), 0, nullptr);
   uint32_t id = static_cast<uint32_t>(json_integer_value(json_object_get(root, "id")));
   json_decref(root);
   return (reply.status == 201) ? id : 0;
}

// Runs the changes one after another and notes a refusal without stopping, so later steps still
// run after a failed one. It keeps references to the endpoint and token and a pointer to the
// result, so all three must outlive it.
class ChangeSteps
{
 public:
   ChangeSteps(const WebEndpoint &endpoint, const std::string &token, AccountChanges *changes)
       : m_endpoint(endpoint), m_token(token), m_changes(changes)
   {
   }

   uint32_t create(const char *path, const std::string &body)
   {
      WebReply reply = WebRequest(m_endpoint, "POST", path, m_token, body);
      uint32_t id = CreatedAccountId(reply);
      if (id == 0)
         fail(std::string("POST ") + path, reply);
      return id;
   }

   void send(const std::string &method, const std::string &path, const std::string &body, int doneStatus)
   {
      WebReply reply = WebRequest(m_endpoint, method, path, m_token, body);
      if (reply.status != doneStatus)
         fail(method + " " + path, reply);
   }

 private:
   void fail(const std::string &what, const WebReply &reply)
   {
      // Only the first refusal is kept, since later ones may merely follow from it: a user not
      // made has id 0, and its password request then goes to /v1/users/0/password.
      if (m_changes->failure.empty())
         m_changes->failure = what + ": " + std::to_string(reply.status) + " " + reply.body;
   }

   const WebEndpoint &m_endpoint;
   const std::string &m_token;
   AccountChanges *m_changes;
};
} // namespace

AccountChanges MakeAccountChanges(const WebEndpoint &endpoint, const std::string &token, const std::string &prefix)
{
   AccountChanges changes;
   changes.userName = prefix + "-user";
   changes.oldPassword = "first-" + prefix;
   changes.password = "changed-" + prefix;
   ChangeSteps steps(endpoint, token, &changes);
   changes.userId = steps.create("/v1/users", "{\"name\":\"" + changes.userName + "\",\"flags\":{\"changePassword\":false}}");
   std::string userPath = "/v1/users/" + std::to_string(changes.userId);
   steps.send("POST", userPath + "/password", "{\"newPassword\":\"" + changes.oldPassword + "\"}", 200);
   // Set twice so that the old password was once in force. If this second change were lost, the
   // old one would still log in and the last check would fail.
   steps.send("POST", userPath + "/password", "{\"newPassword\":\"" + changes.password + "\"}", 200);
   // The member list carries the user's id, so the user has to be made first.
   changes.groupId =
       steps.create("/v1/user-groups", "{\"name\":\"" + prefix + "-group\",\"members\":[" + std::to_string(changes.userId) + "]}");
   changes.disabledId = steps.create("/v1/users", "{\"name\":\"" + prefix + "-disabled\"}");
   steps.send("PUT", "/v1/users/" + std::to_string(changes.disabledId), "{\"flags\":{\"disabled\":true}}", 200);
   changes.deletedId = steps.create("/v1/users", "{\"name\":\"" + prefix + "-deleted\"}");
   steps.send("DELETE", "/v1/users/" + std::to_string(changes.deletedId), "", 204);
   return changes;
}

void ExpectAccountChangesSurvived(const AccountChanges &changes, const RowReader &rows, const WebEndpoint &endpoint)
{
   EXPECT_EQ(rows("SELECT name FROM users WHERE id=" + std::to_string(changes.userId)), std::set<std::string>{changes.userName})
       << "the user made";
   EXPECT_EQ(rows("SELECT user_id FROM user_group_members WHERE group_id=" + std::to_string(changes.groupId)), 
             std::set<std::string>{std::to_string(changes.userId)})
       << "the group made with the user in it";
   // The mask leaves "4" when the bit is set and "0" when it is clear, while a missing row gives
   // an empty set, so both a lost change and a lost user fail.
   EXPECT_EQ(rows("SELECT flags & 4 FROM users WHERE id=" + std::to_string(changes.disabledId)), std::set<std::string>{"4"})
       << "the user disabled";
   EXPECT_EQ(rows("SELECT id FROM users WHERE id=" + std::to_string(changes.deletedId)), std::set<std::string>{}) << "the user deleted";
   EXPECT_FALSE(WebLoginAs(endpoint, changes.userName, changes.password).empty()) << "the changed password logs in";
   // An empty result counts as a refusal here, so it is the successful login just before that
   // shows the server takes logins at all.
   EXPECT_TRUE(WebLoginAs(endpoint, changes.userName, changes.oldPassword).empty()) << "the password before it does not";
}
