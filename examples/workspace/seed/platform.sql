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
  person_state varchar(32),
  admin_flag smallint DEFAULT 0,
  login_count integer,
  disabled boolean
);
-- The upgrade's acting user and the new platform's own built-in logins.
INSERT INTO plm_person (object_id, internal_name, creation_date, name, login_name, person_type, person_state,
                        admin_flag, login_count, disabled) VALUES
  (9007199254740991, 'person', now(), 'upgrade', NULL, 'system', NULL, 0, 0, false),
  (1, 'person', now(), 'System administrator', 'SystemAdmin', 'system', 'active', -1, 0, false),
  (2, 'person', now(), 'Security administrator', 'SecAdmin', 'system', 'active', -1, 0, false),
  (3, 'person', now(), 'Auditor', 'Auditor', 'system', 'active', -1, 0, false);
-- The organisation: the root department every installation has.
CREATE TABLE plm_department (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128)
);
INSERT INTO plm_department VALUES (1, 'department', now(), 'VORN PLM');
-- Links: the two ends, and what the link carries of its own.
CREATE TABLE plm_department_to_child (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  rolea_object_id bigint,
  rolea_internal_name varchar(64),
  roleb_object_id bigint,
  roleb_internal_name varchar(64)
);
CREATE TABLE plm_person_set_to_member (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE plm_part (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  code varchar(64),
  name varchar(128),
  quantity double precision,
  status varchar(32),
  finish varchar(32),
  master_object_id bigint DEFAULT 0,
  valid_flag smallint DEFAULT 0
);
-- A standard part is a part with a standard: its table has the part's columns too.
CREATE TABLE plm_standard_part (LIKE plm_part INCLUDING ALL, standard_no varchar(64));
CREATE TABLE plm_part_owner (LIKE plm_department_to_child INCLUDING ALL, owner_role varchar(32));
-- A product owns one CAD BOM, whose lines lead to parts and from parts to parts.
CREATE TABLE plm_product (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  code varchar(64),
  name varchar(128),
  creator varchar(128)
);
CREATE TABLE plm_cad_bom (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128),
  description varchar(512),
  creator varchar(128)
);
CREATE TABLE plm_product_to_bom (LIKE plm_department_to_child INCLUDING ALL, creator varchar(128));
CREATE TABLE plm_cad_bom_to_bom_item (LIKE plm_department_to_child INCLUDING ALL, quantity double precision,
                                      find_number integer);
CREATE TABLE plm_cad_bom_item_to_child (LIKE plm_cad_bom_to_bom_item INCLUDING ALL);
-- Files: where the vault keeps each one (vault instance, virtual disk, folder,
-- stored file name) and what it is.
CREATE TABLE plm_file (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(255),
  file_name varchar(128),
  file_type varchar(20),
  file_size bigint,
  crc bigint,
  encryption_algorithm varchar(32),
  vault varchar(256),
  virtual_disk varchar(256),
  path varchar(255)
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
  {"meta_type":"property","internal_name":"disabled","display_name":null,"description":null,"visibility":"public","field":"disabled","data_type":"boolean","length":0,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""},
  {"meta_type":"property","internal_name":"person_state","display_name":{"en-us":"State"},"description":null,"visibility":"public","field":"person_state","data_type":"string","length":32,"ref_lookup":"","default_val":"active","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""},
  {"meta_type":"property","internal_name":"admin_flag","display_name":{"en-us":"Administrator"},"description":null,"visibility":"public","field":"admin_flag","data_type":"boolean","length":0,"ref_lookup":"","default_val":"","enum_values":null,"min":"","max":"","precision":"","array_element_type":"","use_type":""}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'lookup', 'person_type', $meta$
{"meta_type":"lookup","internal_name":"person_type","display_name":{"en-us":"Person type"},"description":null,"visibility":"public",
 "items":[
  {"meta_type":"","internal_name":"user","display_name":{"en-us":"User"},"description":null,"visibility":"public"},
  {"meta_type":"","internal_name":"system","display_name":{"en-us":"System"},"description":null,"visibility":"public"},
  {"meta_type":"","internal_name":"third_party","display_name":{"en-us":"Third party"},"description":null,"visibility":"public"}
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
 "behaviors":[],"concepts":[],"property_sets":["object_base","part_properties"],"history_property_sets":null,
 "properties":[
  {"meta_type":"property","internal_name":"master_object_id","field":"master_object_id","data_type":"int64","default_val":"0"},
  {"meta_type":"property","internal_name":"valid_flag","display_name":{"en-us":"Valid","zh-cn":"有效"},"field":"valid_flag","data_type":"boolean","default_val":"$false"}
 ]}$meta$);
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
-- The organisation, the BOM and the files. Each property names its column and
-- type; what it leaves out takes the element model's default.
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'department', $meta$
{"meta_type":"class","internal_name":"department","display_name":{"en-us":"Department","zh-cn":"部门"},"visibility":"public",
 "table_name":"plm_department","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","display_name":{"en-us":"Name","zh-cn":"名称"},"field":"name","data_type":"string","length":128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'department_to_child', $meta$
{"meta_type":"link","internal_name":"department_to_child","display_name":{"en-us":"Sub-departments","zh-cn":"下级部门"},"visibility":"public",
 "table_name":"plm_department_to_child","history_table_name":"","rolea":"parent_department","rolea_name":"department",
 "roleb":"child_department","roleb_name":"department","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'person_set_to_member', $meta$
{"meta_type":"link","internal_name":"person_set_to_member","display_name":{"en-us":"Members","zh-cn":"成员"},"visibility":"public",
 "table_name":"plm_person_set_to_member","history_table_name":"","rolea":"person_set","rolea_name":"department",
 "roleb":"member","roleb_name":"person","property_sets":["link_base"]}$meta$);
-- A product and its CAD BOM: a name and who made it.
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'property_set', 'authored', $meta$
{"meta_type":"property_set","internal_name":"authored","display_name":{"en-us":"Authored"},"visibility":"public",
 "properties":["name","creator"],"queryable_properties":["name"],
 "property_details":[
  {"meta_type":"property","internal_name":"name","display_name":{"en-us":"Name","zh-cn":"名称"},"field":"name","data_type":"string","length":128},
  {"meta_type":"property","internal_name":"creator","display_name":{"en-us":"Creator","zh-cn":"创建者"},"field":"creator","data_type":"string","length":128}
 ],
 "property_lookups":[]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'product', $meta$
{"meta_type":"class","internal_name":"product","display_name":{"en-us":"Product","zh-cn":"产品"},"visibility":"public",
 "table_name":"plm_product","history_table_name":"","property_sets":["object_base","authored"],
 "properties":[
  {"meta_type":"property","internal_name":"code","display_name":{"en-us":"Code","zh-cn":"编码"},"field":"code","data_type":"string","length":64}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'cad_bom', $meta$
{"meta_type":"class","internal_name":"cad_bom","display_name":{"en-us":"CAD BOM","zh-cn":"CAD物料清单"},"visibility":"public",
 "table_name":"plm_cad_bom","history_table_name":"","property_sets":["object_base","authored"],
 "properties":[
  {"meta_type":"property","internal_name":"description","display_name":{"en-us":"Description","zh-cn":"描述"},"field":"description","data_type":"string","length":512}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'product_to_bom', $meta$
{"meta_type":"link","internal_name":"product_to_bom","display_name":{"en-us":"Product BOM","zh-cn":"产品物料清单"},"visibility":"public",
 "table_name":"plm_product_to_bom","history_table_name":"","rolea":"product_for_bom","rolea_name":"product",
 "roleb":"bom_for_product","roleb_name":"cad_bom","property_sets":["link_base"],
 "properties":[
  {"meta_type":"property","internal_name":"creator","field":"creator","data_type":"string","length":128}
 ]}$meta$);
-- What every BOM line carries, a CAD BOM's and a part's alike.
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'property_set', 'bom_line', $meta$
{"meta_type":"property_set","internal_name":"bom_line","display_name":{"en-us":"BOM line"},"visibility":"public",
 "properties":["quantity","find_number"],"queryable_properties":[],
 "property_details":[
  {"meta_type":"property","internal_name":"quantity","display_name":{"en-us":"Quantity","zh-cn":"数量"},"field":"quantity","data_type":"float64"},
  {"meta_type":"property","internal_name":"find_number","display_name":{"en-us":"Find number","zh-cn":"序号"},"field":"find_number","data_type":"int32"}
 ],
 "property_lookups":[]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'cad_bom_to_bom_item', $meta$
{"meta_type":"link","internal_name":"cad_bom_to_bom_item","display_name":{"en-us":"BOM items","zh-cn":"物料清单项"},"visibility":"public",
 "table_name":"plm_cad_bom_to_bom_item","history_table_name":"","rolea":"bom_for_item","rolea_name":"cad_bom",
 "roleb":"item_of_bom","roleb_name":"part","property_sets":["link_base","bom_line"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'cad_bom_item_to_child', $meta$
{"meta_type":"link","internal_name":"cad_bom_item_to_child","display_name":{"en-us":"BOM item children","zh-cn":"下级物料"},"visibility":"public",
 "table_name":"plm_cad_bom_item_to_child","history_table_name":"","rolea":"parent_item","rolea_name":"part",
 "roleb":"child_item","roleb_name":"part","property_sets":["link_base","bom_line"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'file', $meta$
{"meta_type":"class","internal_name":"file","display_name":{"en-us":"File","zh-cn":"文件"},"visibility":"public",
 "table_name":"plm_file","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","display_name":{"en-us":"Name","zh-cn":"名称"},"field":"name","data_type":"string","length":255},
  {"meta_type":"property","internal_name":"file_name","field":"file_name","data_type":"string","length":128},
  {"meta_type":"property","internal_name":"file_type","field":"file_type","data_type":"string","length":20},
  {"meta_type":"property","internal_name":"file_size","display_name":{"en-us":"Size","zh-cn":"大小"},"field":"file_size","data_type":"int64"},
  {"meta_type":"property","internal_name":"crc","field":"crc","data_type":"int64"},
  {"meta_type":"property","internal_name":"encryption_algorithm","field":"encryption_algorithm","data_type":"string","length":32},
  {"meta_type":"property","internal_name":"vault","field":"vault","data_type":"string","length":256},
  {"meta_type":"property","internal_name":"virtual_disk","field":"virtual_disk","data_type":"string","length":256},
  {"meta_type":"property","internal_name":"path","field":"path","data_type":"string","length":255}
 ]}$meta$);

-- Roles: the base-data step moves the 2024 ones; permissions and workflow
-- participants name them.
CREATE TABLE plm_role (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp,
                       name varchar(128));
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'role', $meta$
{"meta_type":"class","internal_name":"role","display_name":{"en-us":"Role","zh-cn":"角色"},"visibility":"public",
 "table_name":"plm_role","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","display_name":{"en-us":"Name","zh-cn":"名称"},"field":"name","data_type":"string","length":128}
 ]}$meta$);
