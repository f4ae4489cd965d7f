-- The installed platform's signature classes and link (run as its login after
-- platform.sql): their tables and their released metadata elements.
CREATE TABLE plm_signature (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128),
  workflow_meta_template_id varchar(64),
  workflow_meta_activity_id varchar(64)
);
CREATE TABLE plm_signature_h (LIKE plm_signature, snapshot_object_id bigint, snapshot_internal_name varchar(64));
CREATE TABLE plm_signature_location (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  location varchar(128),
  workflow_meta_template_id varchar(64),
  workflow_meta_activity_id varchar(64)
);
CREATE TABLE plm_seal_image (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128)
);
CREATE TABLE plm_seal_image_h (LIKE plm_seal_image, snapshot_object_id bigint, snapshot_internal_name varchar(64));
CREATE TABLE plm_signable_object_to_signature (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  rolea_object_id bigint,
  rolea_internal_name varchar(64),
  roleb_object_id bigint,
  roleb_internal_name varchar(64)
);
CREATE TABLE plm_signable_object_to_signature_h (LIKE plm_signable_object_to_signature,
  snapshot_object_id bigint, snapshot_internal_name varchar(64));
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'signature', $meta$
{"meta_type":"class","internal_name":"signature","display_name":{"en-us":"Signature","zh-cn":"签名"},"visibility":"public",
 "table_name":"plm_signature","history_table_name":"plm_signature_h","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","display_name":{"en-us":"Name","zh-cn":"名称"},"field":"name","data_type":"string","length":128},
  {"meta_type":"property","internal_name":"workflow_meta_template_id","field":"workflow_meta_template_id","data_type":"string","length":64},
  {"meta_type":"property","internal_name":"workflow_meta_activity_id","field":"workflow_meta_activity_id","data_type":"string","length":64}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'signature_location', $meta$
{"meta_type":"class","internal_name":"signature_location","display_name":{"en-us":"Signature location","zh-cn":"签名位置"},"visibility":"public",
 "table_name":"plm_signature_location","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"location","display_name":{"en-us":"Location","zh-cn":"位置"},"field":"location","data_type":"string","length":128},
  {"meta_type":"property","internal_name":"workflow_meta_template_id","field":"workflow_meta_template_id","data_type":"string","length":64},
  {"meta_type":"property","internal_name":"workflow_meta_activity_id","field":"workflow_meta_activity_id","data_type":"string","length":64}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'seal_image', $meta$
{"meta_type":"class","internal_name":"seal_image","display_name":{"en-us":"Seal image","zh-cn":"印章图片"},"visibility":"public",
 "table_name":"plm_seal_image","history_table_name":"plm_seal_image_h","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","display_name":{"en-us":"Name","zh-cn":"名称"},"field":"name","data_type":"string","length":128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'signable_object_to_signature', $meta$
{"meta_type":"link","internal_name":"signable_object_to_signature","display_name":{"en-us":"Signatures","zh-cn":"签名"},"visibility":"public",
 "table_name":"plm_signable_object_to_signature","history_table_name":"plm_signable_object_to_signature_h",
 "rolea":"signed_object","rolea_name":"document_revision","roleb":"signature","roleb_name":"signature",
 "property_sets":["link_base"]}$meta$);
