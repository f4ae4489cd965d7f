-- The installed platform's documents (run as its login after platform.sql): a
-- document, its revisions and iterations, the links between them and to their
-- files, redline markup files, and the concepts that tell the three apart.
-- The file class gains the file type number an iteration hands its files.
CREATE TABLE plm_document (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(255),
  file_type varchar(20),
  current_revision_number varchar(32),
  file_size bigint
);
CREATE TABLE plm_document_revision (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  revision_number varchar(32),
  latest_flag smallint,
  valid_flag smallint,
  master_internal_name varchar(64),
  master_object_id bigint,
  file_size bigint,
  release_datetime timestamp,
  release_description varchar(256),
  releaser_internal_name varchar(64),
  releaser_object_id bigint,
  lifecycle_state varchar(32)
);
CREATE TABLE plm_document_iteration (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  file_size bigint,
  file_type varchar(20),
  file_type_number integer,
  latest_flag smallint,
  valid_flag smallint,
  reason varchar(512)
);
CREATE TABLE plm_redline_markup_file (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(255),
  creator varchar(128),
  file_type varchar(20)
);
CREATE TABLE plm_document_to_revision (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE plm_document_revision_to_iteration (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE plm_document_iteration_to_file (LIKE plm_department_to_child INCLUDING ALL);
ALTER TABLE plm_file ADD file_type_number integer;
UPDATE meta_element SET meta = jsonb_set(meta, '{properties}', meta->'properties' ||
  '[{"meta_type":"property","internal_name":"file_type_number","field":"file_type_number","data_type":"int32"}]')
WHERE meta_type = 'class' AND internal_name = 'file';

INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'concept', 'is_documentation', $meta$
{"meta_type":"concept","internal_name":"is_documentation","display_name":{"en-us":"Documentation","zh-cn":"文档"},"visibility":"public",
 "behaviors":[],"property_sets":[]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'concept', 'is_revision', $meta$
{"meta_type":"concept","internal_name":"is_revision","display_name":{"en-us":"Revision","zh-cn":"版本"},"visibility":"public",
 "behaviors":[],"property_sets":[]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'concept', 'is_iteration', $meta$
{"meta_type":"concept","internal_name":"is_iteration","display_name":{"en-us":"Iteration","zh-cn":"小版本"},"visibility":"public",
 "behaviors":[],"property_sets":[]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'document', $meta$
{"meta_type":"class","internal_name":"document","display_name":{"en-us":"Document","zh-cn":"文档"},"visibility":"public",
 "table_name":"plm_document","history_table_name":"","concepts":["is_documentation"],"property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","display_name":{"en-us":"Name","zh-cn":"名称"},"field":"name","data_type":"string","length":255},
  {"meta_type":"property","internal_name":"file_type","field":"file_type","data_type":"string","length":20},
  {"meta_type":"property","internal_name":"current_revision_number","display_name":{"en-us":"Revision","zh-cn":"版本"},"field":"current_revision_number","data_type":"string","length":32},
  {"meta_type":"property","internal_name":"file_size","field":"file_size","data_type":"int64"}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'document_revision', $meta$
{"meta_type":"class","internal_name":"document_revision","display_name":{"en-us":"Document revision","zh-cn":"文档版本"},"visibility":"public",
 "table_name":"plm_document_revision","history_table_name":"","concepts":["is_revision"],"property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"revision_number","field":"revision_number","data_type":"string","length":32},
  {"meta_type":"property","internal_name":"latest_flag","field":"latest_flag","data_type":"boolean"},
  {"meta_type":"property","internal_name":"valid_flag","field":"valid_flag","data_type":"boolean"},
  {"meta_type":"property","internal_name":"master_internal_name","field":"master_internal_name","data_type":"meta_internal_name","length":64},
  {"meta_type":"property","internal_name":"master_object_id","field":"master_object_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"file_size","field":"file_size","data_type":"int64"},
  {"meta_type":"property","internal_name":"release_datetime","field":"release_datetime","data_type":"datetime"},
  {"meta_type":"property","internal_name":"release_description","field":"release_description","data_type":"string","length":256},
  {"meta_type":"property","internal_name":"releaser_internal_name","field":"releaser_internal_name","data_type":"meta_internal_name","length":64},
  {"meta_type":"property","internal_name":"releaser_object_id","field":"releaser_object_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"lifecycle_state","field":"lifecycle_state","data_type":"string","length":32}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'document_iteration', $meta$
{"meta_type":"class","internal_name":"document_iteration","display_name":{"en-us":"Document iteration","zh-cn":"文档小版本"},"visibility":"public",
 "table_name":"plm_document_iteration","history_table_name":"","concepts":["is_iteration"],"property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"file_size","field":"file_size","data_type":"int64"},
  {"meta_type":"property","internal_name":"file_type","field":"file_type","data_type":"string","length":20},
  {"meta_type":"property","internal_name":"file_type_number","field":"file_type_number","data_type":"int32"},
  {"meta_type":"property","internal_name":"latest_flag","field":"latest_flag","data_type":"boolean"},
  {"meta_type":"property","internal_name":"valid_flag","field":"valid_flag","data_type":"boolean"},
  {"meta_type":"property","internal_name":"reason","field":"reason","data_type":"string","length":512}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'redline_markup_file', $meta$
{"meta_type":"class","internal_name":"redline_markup_file","display_name":{"en-us":"Redline markup","zh-cn":"批注文件"},"visibility":"public",
 "table_name":"plm_redline_markup_file","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","field":"name","data_type":"string","length":255},
  {"meta_type":"property","internal_name":"creator","field":"creator","data_type":"string","length":128},
  {"meta_type":"property","internal_name":"file_type","field":"file_type","data_type":"string","length":20}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'document_to_revision', $meta$
{"meta_type":"link","internal_name":"document_to_revision","display_name":{"en-us":"Document revisions","zh-cn":"文档版本"},"visibility":"public",
 "table_name":"plm_document_to_revision","history_table_name":"","rolea":"master_for_revision","rolea_name":"document",
 "roleb":"revision_for_master","roleb_name":"document_revision","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'document_revision_to_iteration', $meta$
{"meta_type":"link","internal_name":"document_revision_to_iteration","display_name":{"en-us":"Revision iterations","zh-cn":"版本小版本"},"visibility":"public",
 "table_name":"plm_document_revision_to_iteration","history_table_name":"","rolea":"revision_for_iteration","rolea_name":"document_revision",
 "roleb":"iteration_for_revision","roleb_name":"document_iteration","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'document_iteration_to_file', $meta$
{"meta_type":"link","internal_name":"document_iteration_to_file","display_name":{"en-us":"Iteration files","zh-cn":"小版本文件"},"visibility":"public",
 "table_name":"plm_document_iteration_to_file","history_table_name":"","rolea":"iteration_for_file","rolea_name":"document_iteration",
 "roleb":"file_for_iteration","roleb_name":"file","property_sets":["link_base"]}$meta$);
