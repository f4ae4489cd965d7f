-- The process-management records of the new database the configuration step
-- reads and writes: the plan types with the process templates they use (as the
-- plan-type migration leaves them) and the template files.
CREATE TABLE plm_plan_type (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128),
  process_template varchar(2000),
  process_editting_mode smallint
);
INSERT INTO plm_plan_type VALUES
  (1101, 'plan_type', now(), 'Assembly plan', '{"name": ["Assembly"]}', 0),
  -- Being edited: its template is not stored, only given a view.
  (1102, 'plan_type', now(), 'Concept plan', '{"name": ["Concept"]}', -1);
CREATE TABLE plm_template_file (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(256),
  local_path varchar(512),
  file_type varchar(32),
  crc bigint,
  template_classification varchar(64),
  vault varchar(256),
  virtual_disk varchar(256),
  path varchar(255),
  file_name varchar(256),
  encryption_algorithm varchar(32)
);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'plan_type', $meta$
{"meta_type":"class","internal_name":"plan_type","display_name":{"en-us":"Plan type","zh-cn":"计划类型"},"visibility":"public",
 "table_name":"plm_plan_type","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","display_name":{"en-us":"Name","zh-cn":"名称"},"field":"name","data_type":"string","length":128},
  {"meta_type":"property","internal_name":"process_template","field":"process_template","data_type":"string","length":2000},
  {"meta_type":"property","internal_name":"process_editting_mode","field":"process_editting_mode","data_type":"boolean"}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'template_file', $meta$
{"meta_type":"class","internal_name":"template_file","display_name":{"en-us":"Template file","zh-cn":"模板文件"},"visibility":"public",
 "table_name":"plm_template_file","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","field":"name","data_type":"string","length":256},
  {"meta_type":"property","internal_name":"local_path","field":"local_path","data_type":"string","length":512},
  {"meta_type":"property","internal_name":"file_type","field":"file_type","data_type":"string","length":32},
  {"meta_type":"property","internal_name":"crc","field":"crc","data_type":"int64"},
  {"meta_type":"property","internal_name":"template_classification","field":"template_classification","data_type":"string","length":64},
  {"meta_type":"property","internal_name":"vault","field":"vault","data_type":"string","length":256},
  {"meta_type":"property","internal_name":"virtual_disk","field":"virtual_disk","data_type":"string","length":256},
  {"meta_type":"property","internal_name":"path","field":"path","data_type":"string","length":255},
  {"meta_type":"property","internal_name":"file_name","field":"file_name","data_type":"string","length":256},
  {"meta_type":"property","internal_name":"encryption_algorithm","field":"encryption_algorithm","data_type":"string","length":32}
 ]}$meta$);
