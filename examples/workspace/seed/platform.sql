-- The installed platform's own records in the new database (run as its login):
-- the tables of its classes and links (the person table with the system user the
-- upgrade acts as), and the released metadata elements that the platform loads
-- from the configuration database.
CREATE TABLE plm_person (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128),
  login_name varchar(64),
  person_type varchar(32),
  login_count integer,
  disabled boolean
);
INSERT INTO plm_person (object_id, internal_name, creation_date, name, person_type, login_count, disabled)
  VALUES (9007199254740991, 'person', now(), 'upgrade', 'system', 0, false);
CREATE TABLE plm_part (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  code varchar(64),
  name varchar(128),
  quantity double precision,
  status varchar(32),
  finish varchar(32)
);
-- A standard part is a part with a standard: its table has the part's columns too.
CREATE TABLE plm_standard_part (LIKE plm_part INCLUDING ALL, standard_no varchar(64));
CREATE TABLE plm_part_owner (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  rolea_object_id bigint,
  rolea_internal_name varchar(64),
  roleb_object_id bigint,
  roleb_internal_name varchar(64),
  owner_role varchar(32)
);

CREATE TABLE meta_element (
  State varchar(16) NOT NULL,
  owner_type integer NOT NULL,
  creator varchar(128),
  creation_datetime timestamp,
  lastmodifier varchar(128),
  lastmodify_datetime timestamp,
  meta_type varchar(32) NOT NULL,
  internal_name varchar(128) NOT NULL,
  meta jsonb NOT NULL
);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'person', $meta$
{"meta_type":"class","internal_name":"person","display_name":{"en-us":"Person","zh-cn":"人员"},"description":null,"visibility":"public",
 "table_name":"plm_person","history_table_name":"plm_person_h","db_name":"",
 "behaviors":[],"concepts":[],"property_sets":["object_base"],"history_property_sets":null,
 "properties":[
  {"meta_type":"property","internal_name":"name","display_name":{"en-us":"Name"},"description":null,"visibility":"public","field":"name","data_type":"string","length":128,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""},
  {"meta_type":"property","internal_name":"login_name","display_name":{"en-us":"Login name"},"description":null,"visibility":"public","field":"login_name","data_type":"string","length":64,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""},
  {"meta_type":"property","internal_name":"person_type","display_name":{"en-us":"Type"},"description":null,"visibility":"public","field":"person_type","data_type":"lookup","length":32,"ref_lookup":"person_type","default_val":"user","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""},
  {"meta_type":"property","internal_name":"login_count","display_name":null,"description":null,"visibility":"public","field":"login_count","data_type":"int32","length":0,"ref_lookup":"","default_val":"0","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""},
  {"meta_type":"property","internal_name":"disabled","display_name":null,"description":null,"visibility":"public","field":"disabled","data_type":"boolean","length":0,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'lookup', 'person_type', $meta$
{"meta_type":"lookup","internal_name":"person_type","display_name":{"en-us":"Person type"},"description":null,"visibility":"public",
 "items":[
  {"meta_type":"","internal_name":"user","display_name":{"en-us":"User"},"description":null,"visibility":"public"},
  {"meta_type":"","internal_name":"system","display_name":{"en-us":"System"},"description":null,"visibility":"public"}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'property_set', 'object_base', $meta$
{"meta_type":"property_set","internal_name":"object_base","display_name":{"en-us":"Object"},"description":null,"visibility":"public",
 "properties":["object_id","internal_name","creation_date"],"queryable_properties":["object_id"],
 "property_details":[
  {"meta_type":"property","internal_name":"object_id","display_name":null,"description":null,"visibility":"public","field":"object_id","data_type":"primary_key","length":0,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":"","is_system":true},
  {"meta_type":"property","internal_name":"internal_name","display_name":null,"description":null,"visibility":"public","field":"internal_name","data_type":"meta_internal_name","length":64,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":"","is_system":true},
  {"meta_type":"property","internal_name":"creation_date","display_name":null,"description":null,"visibility":"public","field":"creation_date","data_type":"datetime","length":0,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":"","is_system":true}
 ],
 "property_lookups":[]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'lookup', 'part_status', $meta$
{"meta_type":"lookup","internal_name":"part_status","display_name":{"en-us":"Part status"},"description":null,"visibility":"public",
 "items":[
  {"meta_type":"","internal_name":"draft","display_name":{"en-us":"Draft","zh-cn":"草稿"},"description":null,"visibility":"public"},
  {"meta_type":"","internal_name":"released","display_name":{"en-us":"Released","zh-cn":"已发布"},"description":null,"visibility":"public"}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'property_set', 'part_properties', $meta$
{"meta_type":"property_set","internal_name":"part_properties","display_name":{"en-us":"Part"},"description":null,"visibility":"public",
 "properties":["code","name","quantity","status","finish"],"queryable_properties":["code","name"],
 "property_details":[
  {"meta_type":"property","internal_name":"code","display_name":{"en-us":"Code","zh-cn":"编码"},"description":null,"visibility":"public","field":"code","data_type":"string","length":64,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""},
  {"meta_type":"property","internal_name":"name","display_name":{"en-us":"Name","zh-cn":"名称"},"description":null,"visibility":"public","field":"name","data_type":"string","length":128,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""},
  {"meta_type":"property","internal_name":"quantity","display_name":{"en-us":"Quantity"},"description":null,"visibility":"public","field":"quantity","data_type":"float64","length":0,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""},
  {"meta_type":"property","internal_name":"status","display_name":{"en-us":"Status"},"description":null,"visibility":"public","field":"status","data_type":"lookup","length":32,"ref_lookup":"part_status","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""},
  {"meta_type":"property","internal_name":"finish","display_name":{"en-us":"Finish"},"description":null,"visibility":"public","field":"finish","data_type":"string","length":32,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""}
 ],
 "property_lookups":[]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'part', $meta$
{"meta_type":"class","internal_name":"part","display_name":{"en-us":"Part","zh-cn":"零件"},"description":null,"visibility":"public",
 "table_name":"plm_part","history_table_name":"","db_name":"",
 "behaviors":[],"concepts":[],"property_sets":["object_base","part_properties"],"history_property_sets":null}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'standard_part', $meta$
{"meta_type":"class","internal_name":"standard_part","display_name":{"en-us":"Standard part","zh-cn":"标准件"},"description":null,"visibility":"public",
 "table_name":"plm_standard_part","history_table_name":"","db_name":"",
 "behaviors":[],"concepts":[],"property_sets":["object_base","part_properties"],"history_property_sets":null,
 "properties":[
  {"meta_type":"property","internal_name":"standard_no","display_name":{"en-us":"Standard"},"description":null,"visibility":"public","field":"standard_no","data_type":"string","length":64,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'property_set', 'link_base', $meta$
{"meta_type":"property_set","internal_name":"link_base","display_name":{"en-us":"Link"},"description":null,"visibility":"public",
 "properties":["object_id","internal_name","rolea_object_id","rolea_internal_name","roleb_object_id","roleb_internal_name"],"queryable_properties":["object_id"],
 "property_details":[
  {"meta_type":"property","internal_name":"object_id","display_name":null,"description":null,"visibility":"public","field":"object_id","data_type":"primary_key","length":0,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":"","is_system":true},
  {"meta_type":"property","internal_name":"internal_name","display_name":null,"description":null,"visibility":"public","field":"internal_name","data_type":"meta_internal_name","length":64,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":"","is_system":true},
  {"meta_type":"property","internal_name":"rolea_object_id","display_name":null,"description":null,"visibility":"public","field":"rolea_object_id","data_type":"int64","length":0,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":"","is_system":true},
  {"meta_type":"property","internal_name":"rolea_internal_name","display_name":null,"description":null,"visibility":"public","field":"rolea_internal_name","data_type":"meta_internal_name","length":64,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":"","is_system":true},
  {"meta_type":"property","internal_name":"roleb_object_id","display_name":null,"description":null,"visibility":"public","field":"roleb_object_id","data_type":"int64","length":0,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":"","is_system":true},
  {"meta_type":"property","internal_name":"roleb_internal_name","display_name":null,"description":null,"visibility":"public","field":"roleb_internal_name","data_type":"meta_internal_name","length":64,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":"","is_system":true}
 ],
 "property_lookups":[]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'part_owner', $meta$
{"meta_type":"link","internal_name":"part_owner","display_name":{"en-us":"Part owner","zh-cn":"零件负责人"},"description":null,"visibility":"public",
 "table_name":"plm_part_owner","history_table_name":"","db_name":"","rolea":"owned_part","rolea_name":"part","roleb":"part_owner","roleb_name":"person",
 "behaviors":[],"concepts":[],"property_sets":["link_base"],"history_property_sets":null,
 "properties":[
  {"meta_type":"property","internal_name":"owner_role","display_name":{"en-us":"Role"},"description":null,"visibility":"public","field":"owner_role","data_type":"string","length":32,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""}
 ]}$meta$);
