CREATE TABLE images (
   guid varchar(36) not null,
   name varchar(63) not null,
   category varchar(63) not null,
   mimetype varchar(32) not null,
   protected integer not null default 0,
   image_data $SQL:BLOB null,
   PRIMARY KEY(guid)
);
