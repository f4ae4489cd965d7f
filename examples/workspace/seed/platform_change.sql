-- The change notices and change requests of the installed platform (run as
-- its login after platform.sql): their classes with the tables the
-- change-order step fills, the link classes the change-link step fills (their
-- tables carry the names the step writes), and the object classifications,
-- one per form template of the 2024 changes.
CREATE TABLE plm_ecn (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128),
  code varchar(64),
  creator varchar(128),
  change_applicant jsonb,
  change_applying_department jsonb,
  cls_id bigint,
  cls_meta_property_set varchar(256),
  cls_properties jsonb,
  form_meta_template_internal_name varchar(64),
  lifecycle_state varchar(64)
);
CREATE TABLE plm_ecr (LIKE plm_ecn INCLUDING ALL);
CREATE TABLE t_ecn_to_changeable_object (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_ecr_to_changeable_object (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_form_to_owner (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_form_to_reference_documenation (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_signable_object_to_signature (LIKE plm_department_to_child INCLUDING ALL, creator varchar(128),
                                             creator_object_id bigint, creator_internal_name varchar(64),
                                             creation_datetime timestamp);
CREATE TABLE t_ecn_to_ecr (LIKE t_signable_object_to_signature INCLUDING ALL);
-- Other areas' samples may hold classifications of their own.
CREATE TABLE IF NOT EXISTS t_object_classification (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  name varchar(128),
  cls_meta_property_set varchar(256)
);
INSERT INTO t_object_classification (object_id, internal_name, name, cls_meta_property_set) VALUES
  (1340001, 'object_classification', '工程变更通知', 'ecn_change'),
  (1340002, 'object_classification', '工程变更请求', 'ecr_request');

INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'ecn', $meta$
{"meta_type":"class","internal_name":"ecn","display_name":{"en-us":"Change notice","zh-cn":"变更通知"},"visibility":"public",
 "table_name":"plm_ecn","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","display_name":{"en-us":"Name","zh-cn":"名称"},"field":"name","data_type":"string","length":128},
  {"meta_type":"property","internal_name":"code","display_name":{"en-us":"Code","zh-cn":"编码"},"field":"code","data_type":"string","length":64},
  {"meta_type":"property","internal_name":"creator","field":"creator","data_type":"string","length":128},
  {"meta_type":"property","internal_name":"change_applicant","display_name":{"en-us":"Applicant","zh-cn":"申请人"},"field":"change_applicant","data_type":"json_object"},
  {"meta_type":"property","internal_name":"change_applying_department","display_name":{"en-us":"Applying department","zh-cn":"申请部门"},"field":"change_applying_department","data_type":"json_object"},
  {"meta_type":"property","internal_name":"cls_id","field":"cls_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"cls_meta_property_set","field":"cls_meta_property_set","data_type":"string","length":256},
  {"meta_type":"property","internal_name":"cls_properties","field":"cls_properties","data_type":"json_object"},
  {"meta_type":"property","internal_name":"form_meta_template_internal_name","field":"form_meta_template_internal_name","data_type":"string","length":64},
  {"meta_type":"property","internal_name":"lifecycle_state","display_name":{"en-us":"State","zh-cn":"状态"},"field":"lifecycle_state","data_type":"string","length":64}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'ecr', $meta$
{"meta_type":"class","internal_name":"ecr","display_name":{"en-us":"Change request","zh-cn":"变更请求"},"visibility":"public",
 "table_name":"plm_ecr","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","display_name":{"en-us":"Name","zh-cn":"名称"},"field":"name","data_type":"string","length":128},
  {"meta_type":"property","internal_name":"code","display_name":{"en-us":"Code","zh-cn":"编码"},"field":"code","data_type":"string","length":64},
  {"meta_type":"property","internal_name":"creator","field":"creator","data_type":"string","length":128},
  {"meta_type":"property","internal_name":"change_applicant","display_name":{"en-us":"Applicant","zh-cn":"申请人"},"field":"change_applicant","data_type":"json_object"},
  {"meta_type":"property","internal_name":"change_applying_department","display_name":{"en-us":"Applying department","zh-cn":"申请部门"},"field":"change_applying_department","data_type":"json_object"},
  {"meta_type":"property","internal_name":"cls_id","field":"cls_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"cls_meta_property_set","field":"cls_meta_property_set","data_type":"string","length":256},
  {"meta_type":"property","internal_name":"cls_properties","field":"cls_properties","data_type":"json_object"},
  {"meta_type":"property","internal_name":"form_meta_template_internal_name","field":"form_meta_template_internal_name","data_type":"string","length":64},
  {"meta_type":"property","internal_name":"lifecycle_state","display_name":{"en-us":"State","zh-cn":"状态"},"field":"lifecycle_state","data_type":"string","length":64}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'ecn_to_changeable_object', $meta$
{"meta_type":"link","internal_name":"ecn_to_changeable_object","display_name":{"en-us":"Changed objects","zh-cn":"变更对象"},"visibility":"public",
 "table_name":"t_ecn_to_changeable_object","history_table_name":"","rolea":"change_notice","rolea_name":"ecn",
 "roleb":"changed_object","roleb_name":"part","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'ecr_to_changeable_object', $meta$
{"meta_type":"link","internal_name":"ecr_to_changeable_object","display_name":{"en-us":"Changed objects","zh-cn":"变更对象"},"visibility":"public",
 "table_name":"t_ecr_to_changeable_object","history_table_name":"","rolea":"change_request","rolea_name":"ecr",
 "roleb":"changed_object","roleb_name":"part","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'form_to_owner', $meta$
{"meta_type":"link","internal_name":"form_to_owner","display_name":{"en-us":"Owner","zh-cn":"所属对象"},"visibility":"public",
 "table_name":"t_form_to_owner","history_table_name":"","rolea":"form","rolea_name":"ecn",
 "roleb":"owner","roleb_name":"product","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'form_to_reference_documenation', $meta$
{"meta_type":"link","internal_name":"form_to_reference_documenation","display_name":{"en-us":"Reference documents","zh-cn":"参考文档"},"visibility":"public",
 "table_name":"t_form_to_reference_documenation","history_table_name":"","rolea":"form","rolea_name":"ecn",
 "roleb":"reference_document","roleb_name":"file","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'signable_object_to_signature', $meta$
{"meta_type":"link","internal_name":"signable_object_to_signature","display_name":{"en-us":"Signatures","zh-cn":"签名"},"visibility":"public",
 "table_name":"t_signable_object_to_signature","history_table_name":"","rolea":"signed_object","rolea_name":"ecn",
 "roleb":"signature","roleb_name":"person","property_sets":["link_base"],
 "properties":[
  {"meta_type":"property","internal_name":"creator","field":"creator","data_type":"string","length":128},
  {"meta_type":"property","internal_name":"creator_object_id","field":"creator_object_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"creator_internal_name","field":"creator_internal_name","data_type":"meta_internal_name","length":64},
  {"meta_type":"property","internal_name":"creation_datetime","field":"creation_datetime","data_type":"datetime"}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'ecn_to_ecr', $meta$
{"meta_type":"link","internal_name":"ecn_to_ecr","display_name":{"en-us":"Change requests","zh-cn":"变更请求"},"visibility":"public",
 "table_name":"t_ecn_to_ecr","history_table_name":"","rolea":"change_notice","rolea_name":"ecn",
 "roleb":"change_request","roleb_name":"ecr","property_sets":["link_base"],
 "properties":[
  {"meta_type":"property","internal_name":"creator","field":"creator","data_type":"string","length":128},
  {"meta_type":"property","internal_name":"creator_object_id","field":"creator_object_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"creator_internal_name","field":"creator_internal_name","data_type":"meta_internal_name","length":64},
  {"meta_type":"property","internal_name":"creation_datetime","field":"creation_datetime","data_type":"datetime"}
 ]}$meta$);
