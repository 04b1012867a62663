// Rows and refusals for the tests of the network map link rebuild, which
// majors 39 and 40 both run: old links without numbers, and a trigger that
// makes the copy of one named link fail halfway.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// A link of the old table: map 1 + index % maps, element1 1000 + index, flags index.
inline std::pair<std::string, std::map<std::string, std::string>> OldNetworkMapLink(int index, int maps, const std::string &elementData,
                                                                                    const char *name = "'a link'")
{
   return {"network_map_links",
           {{"map_id", std::to_string(1 + index % maps)},
            {"element1", std::to_string(1000 + index)},
            {"element2", "5"},
            {"link_type", "1"},
            {"link_name", name},
            {"connector_name1", "'left'"},
            {"flags", std::to_string(index)},
            {"element_data", elementData}}};
}

// PostgreSQL statements after which an insert of a link named "refused"
// into the rebuilt table fails. A trigger can stand only on a table that
// exists, so an event trigger puts it on the new table as the step creates it.
inline std::vector<std::string> LinkRefusalStatements()
{
   return {"CREATE FUNCTION refuse_link() RETURNS trigger AS $$ BEGIN IF NEW.link_name='refused' THEN RAISE EXCEPTION 'refused'; END IF; "
           "RETURN NEW; END $$ LANGUAGE plpgsql",
           "CREATE FUNCTION attach_refusal() RETURNS event_trigger AS $$ BEGIN IF to_regclass('new_network_map_links') IS NOT NULL AND NOT "
           "EXISTS (SELECT 1 FROM pg_trigger WHERE tgname='refuse_link') THEN CREATE TRIGGER refuse_link BEFORE INSERT ON "
           "new_network_map_links FOR EACH ROW EXECUTE FUNCTION refuse_link(); END IF; END $$ LANGUAGE plpgsql",
           "CREATE EVENT TRIGGER attach_refusal ON ddl_command_end WHEN TAG IN ('CREATE TABLE') EXECUTE FUNCTION attach_refusal()"};
}
