// Power domains: the names of their types, the feed tag cut to 15
// characters, the forms "ratedPower" takes on creation and on a change,
// the facility rule of their hierarchy, and their row through a restart.
// Runs on SQLite and on the PostgreSQL test server.
#include "plant-test-support.h"

#include <ovcore-business-powerdomain.h>
#include <ovcore-classes-facility.h>
#include <ovcore-objects-lookup.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <memory>
#include <string>

namespace
{
class PowerDomainTest : public PlantTest
{
};

// Builds a domain named "feed" from JSON text and releases the parsed request before returning, so
// the caller has only the domain to look after. "{}" gives a domain of type OTHER with an empty
// tag and a rating of 0.
std::shared_ptr<PowerDomain> DomainFromJson(const std::string &text)
{
   json_t *request = Parse(text);
   auto domain = Insert(std::make_shared<PowerDomain>(L"feed", request));
   json_decref(request);
   return domain;
}

// The text is compared whole, so a test that uses it also notices a member added, dropped or put
// in another order.
std::string DomainConfig(PowerDomain &domain)
{
   json_t *config = domain.powerDomainConfigToJson();
   std::string text = Text(config);
   json_decref(config);
   return text;
}
} // namespace

TEST_F(PowerDomainTest, TypeNames)
{
   EXPECT_STREQ(PowerDomainTypeName(POWER_DOMAIN_UPS), "UPS");
   // Numbers past the end of the list and below zero both fall to "OTHER" instead of reading
   // outside the names.
   EXPECT_STREQ(PowerDomainTypeName(static_cast<PowerDomainType>(17)), "OTHER");
   EXPECT_STREQ(PowerDomainTypeName(static_cast<PowerDomainType>(-1)), "OTHER");
   PowerDomainType type = POWER_DOMAIN_OTHER;
   // The lookup ignores case. The refused "BATTERY" after it must leave the output as it was,
   // which is why type is not reset between the two calls.
   EXPECT_TRUE(PowerDomainTypeFromName("busway", &type));
   EXPECT_EQ(type, POWER_DOMAIN_BUSWAY);
   EXPECT_FALSE(PowerDomainTypeFromName("BATTERY", &type));
   EXPECT_EQ(type, POWER_DOMAIN_BUSWAY);
}

TEST_F(PowerDomainTest, CreationReadsLenientlyAndChangesStrictly)
{
   // Twenty letters go in and the first fifteen, A to O, are kept. The rating is given as text and
   // still comes out as the number 100.
   EXPECT_EQ(DomainConfig(*DomainFromJson("{\"domainType\":\"pdu\",\"feedTag\":\"ABCDEFGHIJKLMNOPQRST\",\"ratedPower\":\"100\"}")),
             "{\"domainType\":\"PDU\",\"feedTag\":\"ABCDEFGHIJKLMNO\",\"ratedPower\":100}");
   // Values of the wrong kind do not stop a creation: type 9 becomes OTHER, a tag that is a number
   // becomes empty, and true is read as 1.
   EXPECT_EQ(DomainConfig(*DomainFromJson("{\"domainType\":9,\"feedTag\":7,\"ratedPower\":true}")),
             "{\"domainType\":\"OTHER\",\"feedTag\":\"\",\"ratedPower\":1}");

   // A creation from a message follows the same rules: 7 is no known type, and the 19-character
   // tag loses its last four.
   OVCPMessage request;
   request.setField(VID_POWER_DOMAIN_TYPE, static_cast<int16_t>(7));
   request.setField(VID_FEED_TAG, L"0123456789abcdefXYZ");
   request.setField(VID_RATED_POWER, static_cast<int32_t>(2200));
   PowerDomain fromMessage(L"m", request);
   EXPECT_EQ(DomainConfig(fromMessage), "{\"domainType\":\"OTHER\",\"feedTag\":\"0123456789abcde\",\"ratedPower\":2200}");

   // One domain goes through all the cases below, so each row's expected config builds on the rows
   // before it and their order matters.
   auto domain = DomainFromJson("{}");
   struct Case
   {
      const char *change;
      uint32_t rcc;
      const char *config;
   };
   // A refused change can still leave a mark. In the row with "ups" and -1 the type is applied
   // before the rating is refused, so the rows after it expect UPS. Text and fractions are refused
   // as ratings here, though creation took "100". A null tag is accepted and empties the stored
   // one.
   const Case cases[] = {
       {"{\"powerDomain\":\"UPS\"}", RCC_INVALID_ARGUMENT, "{\"domainType\":\"OTHER\",\"feedTag\":\"\",\"ratedPower\":0}"},
       {"{\"powerDomain\":{\"domainType\":7}}", RCC_INVALID_ARGUMENT, "{\"domainType\":\"OTHER\",\"feedTag\":\"\",\"ratedPower\":0}"},
       {"{\"powerDomain\":{\"domainType\":\"BATTERY\"}}", RCC_INVALID_ARGUMENT,
        "{\"domainType\":\"OTHER\",\"feedTag\":\"\",\"ratedPower\":0}"},
       {"{\"powerDomain\":{\"domainType\":\"ups\",\"ratedPower\":-1}}", RCC_INVALID_ARGUMENT,
        "{\"domainType\":\"UPS\",\"feedTag\":\"\",\"ratedPower\":0}"},
       {"{\"powerDomain\":{\"ratedPower\":1.5}}", RCC_INVALID_ARGUMENT, "{\"domainType\":\"UPS\",\"feedTag\":\"\",\"ratedPower\":0}"},
       {"{\"powerDomain\":{\"ratedPower\":\"100\"}}", RCC_INVALID_ARGUMENT, "{\"domainType\":\"UPS\",\"feedTag\":\"\",\"ratedPower\":0}"},
       {"{\"powerDomain\":{\"feedTag\":\"A-FEED-0123456789\",\"ratedPower\":40}}", RCC_SUCCESS,
        "{\"domainType\":\"UPS\",\"feedTag\":\"A-FEED-01234567\",\"ratedPower\":40}"},
       {"{\"powerDomain\":{\"feedTag\":3}}", RCC_INVALID_ARGUMENT,
        "{\"domainType\":\"UPS\",\"feedTag\":\"A-FEED-01234567\",\"ratedPower\":40}"},
       {"{\"powerDomain\":{\"domainType\":1,\"feedTag\":null}}", RCC_SUCCESS,
        "{\"domainType\":\"GENERATOR\",\"feedTag\":\"\",\"ratedPower\":40}"},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(ModifyFromJson(*domain, c.change), c.rcc) << c.change;
      EXPECT_EQ(DomainConfig(*domain), c.config) << c.change;
   }

   // The same type 7 was refused as JSON above. The domain is a GENERATOR by now, so reading OTHER
   // shows that the message did write the type.
   OVCPMessage change;
   change.setField(VID_POWER_DOMAIN_TYPE, static_cast<int16_t>(7));
   ASSERT_EQ(domain->modifyFromMessage(change, nullptr), RCC_SUCCESS);
   EXPECT_EQ(domain->getDomainType(), POWER_DOMAIN_OTHER) << "a message's type is clamped, never refused";
}

TEST_F(PowerDomainTest, ADomainLiesOnlyBelowDomainsOfItsOwnFacilities)
{
   auto f1 = Insert(std::make_shared<Facility>(L"F1"));
   auto f2 = Insert(std::make_shared<Facility>(L"F2"));
   // A ends up in F1, B in both F1 and F2, and the third domain in no facility.
   auto a = DomainFromJson("{}");
   auto b = DomainFromJson("{}");
   auto loose = DomainFromJson("{}");
   NetObj::linkObjects(f1, a);
   NetObj::linkObjects(f1, b);
   NetObj::linkObjects(f2, b);
   // The object called is the child and the argument the parent it would get. One shared facility
   // is not enough: every facility of the parent domain must also be one of the child's, which
   // holds for B below A but not for A below B.
   EXPECT_EQ(b->validateParent(*a), RCC_SUCCESS) << "F1 is one of B's facilities";
   EXPECT_EQ(a->validateParent(*b), RCC_HIERARCHY_VIOLATION) << "F2 is not A's facility";
   EXPECT_EQ(loose->validateParent(*b), RCC_SUCCESS) << "a domain of no facility lies below any domain";
   EXPECT_EQ(a->validateParent(*f2), RCC_SUCCESS) << "a domain with no domain above it";

   // D has no facility of its own, but E lies below it and is in F2. The check therefore has to
   // look down from D as well: F1 above D would also be above E.
   auto d = DomainFromJson("{}");
   auto e = DomainFromJson("{}");
   NetObj::linkObjects(f2, e);
   NetObj::linkObjects(d, e);
   EXPECT_EQ(d->validateParent(*f1), RCC_HIERARCHY_VIOLATION) << "F1 would be above E, which is in F2 only";
   EXPECT_EQ(d->validateParent(*f2), RCC_SUCCESS);

   // A cycle the generic check would refuse still lets the walks finish.
   NetObj::linkObjects(e, d);
   // D and E are now above and below each other, and the answer must be the same as before the
   // extra link.
   EXPECT_EQ(d->validateParent(*f2), RCC_SUCCESS);
   NetObj::unlinkObjects(e, d);
}

TEST_F(PowerDomainTest, TheRowComesBackAfterARestart)
{
   // The tag holds a character outside ASCII, so its way into the database and back is tested too.
   // It is compared below as its two UTF-8 bytes.
   auto domain = DomainFromJson("{\"domainType\":\"GRID_ENTRY\",\"feedTag\":\"B\\u00e9\",\"ratedPower\":63000}");
   uint32_t domainId = domain->getId();
   SaveEverything();
   // The test lets go of its pointer and keeps just the id, so what it looks up after the restart
   // is the object built from the rows.
   domain.reset();
   ASSERT_TRUE(restart());
   auto loaded = std::dynamic_pointer_cast<PowerDomain>(FindObjectById(domainId, OBJECT_POWERDOMAIN));
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(DomainConfig(*loaded), "{\"domainType\":\"GRID_ENTRY\",\"feedTag\":\"B\xC3\xA9\",\"ratedPower\":63000}");
   loaded.reset();

   // The type is written past the server's own checks. Loading takes the unknown 11 as OTHER and
   // keeps the domain.
   ExecuteSQL((L"UPDATE power_domains SET domain_type=11 WHERE id=" + std::to_wstring(domainId)).c_str());
   ASSERT_TRUE(restart());
   EXPECT_EQ(std::dynamic_pointer_cast<PowerDomain>(FindObjectById(domainId, OBJECT_POWERDOMAIN))->getDomainType(), POWER_DOMAIN_OTHER);
   ExecuteSQL((L"DELETE FROM power_domains WHERE id=" + std::to_wstring(domainId)).c_str());
   ASSERT_TRUE(restart());
   EXPECT_EQ(FindObjectById(domainId, OBJECT_POWERDOMAIN), nullptr) << "a domain without its row does not load";
}
