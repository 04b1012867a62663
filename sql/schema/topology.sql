CREATE TABLE address_lists (
   list_type integer not null,
   community_id integer not null,
   zone_uin integer not null,
   proxy_id integer not null,
   addr_type integer not null,
   addr1 varchar(48) not null,
   addr2 varchar(48) not null,
   comments $SQL:TEXT null
);
CREATE INDEX idx_address_lists_list_type ON address_lists(list_type);
