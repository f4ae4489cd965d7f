-- The project area of the installed platform (run as its login after platform.sql):
-- the tables of the new project classes and links, and their released metadata
-- elements. Every table is t_ + the element's name, as the project steps name
-- some of them in their statements.
CREATE TABLE t_project_classification (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128)
);
CREATE TABLE t_project_template_classification (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128)
);
CREATE TABLE t_project (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128),
  code varchar(32),
  manager varchar(128),
  manager_internal_name varchar(64),
  manager_object_id bigint,
  scheduling_mode varchar(32),
  aggregation_mode varchar(32),
  auto_scheduling_flag smallint,
  reviewing_flag smallint
);
CREATE TABLE t_project_template (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128)
);
CREATE TABLE t_project_task (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128),
  owner_project_internal_name varchar(64),
  owner_project_object_id bigint
);
CREATE TABLE t_project_template_task (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128)
);
CREATE TABLE t_task_change_request (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128),
  owner_project_internal_name varchar(64),
  owner_project_object_id bigint,
  change_reason varchar(256)
);
CREATE TABLE t_task_change_request_item (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  task_internal_name varchar(64),
  task_object_id bigint,
  owner_task_change_request_internal_name varchar(64),
  owner_task_change_request_object_id bigint,
  source_change_content text,
  change_content text
);
CREATE TABLE t_work_report (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128),
  work_hours double precision
);
CREATE TABLE t_team (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128)
);
CREATE TABLE t_team_role (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128),
  team_role_label varchar(64)
);
CREATE TABLE t_team_actor_set (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  team_object_id bigint,
  team_internal_name varchar(64),
  role_object_id bigint,
  role_internal_name varchar(64),
  actor_object_id bigint,
  actor_internal_name varchar(64)
);
CREATE TABLE t_delivery_location_template (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128)
);
CREATE TABLE t_task_category (
  object_id bigint PRIMARY KEY,
  internal_name varchar(64),
  creation_date timestamp,
  name varchar(128)
);
CREATE TABLE t_project_classification_to_project (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_project_template_classification_to_project_template (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_project_classification_to_child (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_project_template_classification_to_child (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_project_task_to_manager (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_project_task_to_performer (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_project_template_task_to_performer (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_task_change_request_to_item (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_team_to_role (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_team_to_actor (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_project_template_to_delivery_location_template (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_project_to_task_category (LIKE plm_department_to_child INCLUDING ALL);
CREATE TABLE t_project_template_to_task_category (LIKE plm_department_to_child INCLUDING ALL);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'project_classification', $meta$
{"meta_type":"class","internal_name":"project_classification","display_name":{"en-us":"Project classification","zh-cn":"项目分类"},"visibility":"public",
 "table_name":"t_project_classification","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","field":"name","data_type":"string","display_name":{"en-us":"Name","zh-cn":"名称"},"length":128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'project_template_classification', $meta$
{"meta_type":"class","internal_name":"project_template_classification","display_name":{"en-us":"Project template classification","zh-cn":"项目模板分类"},"visibility":"public",
 "table_name":"t_project_template_classification","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","field":"name","data_type":"string","display_name":{"en-us":"Name","zh-cn":"名称"},"length":128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'project', $meta$
{"meta_type":"class","internal_name":"project","display_name":{"en-us":"Project","zh-cn":"项目"},"visibility":"public",
 "table_name":"t_project","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","field":"name","data_type":"string","display_name":{"en-us":"Name","zh-cn":"名称"},"length":128},
  {"meta_type":"property","internal_name":"code","field":"code","data_type":"string","length":32},
  {"meta_type":"property","internal_name":"manager","field":"manager","data_type":"string","length":128},
  {"meta_type":"property","internal_name":"manager_internal_name","field":"manager_internal_name","data_type":"meta_internal_name","length":64},
  {"meta_type":"property","internal_name":"manager_object_id","field":"manager_object_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"scheduling_mode","field":"scheduling_mode","data_type":"string","length":32},
  {"meta_type":"property","internal_name":"aggregation_mode","field":"aggregation_mode","data_type":"string","length":32},
  {"meta_type":"property","internal_name":"auto_scheduling_flag","field":"auto_scheduling_flag","data_type":"boolean"},
  {"meta_type":"property","internal_name":"reviewing_flag","field":"reviewing_flag","data_type":"boolean"}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'project_template', $meta$
{"meta_type":"class","internal_name":"project_template","display_name":{"en-us":"Project template","zh-cn":"项目模板"},"visibility":"public",
 "table_name":"t_project_template","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","field":"name","data_type":"string","display_name":{"en-us":"Name","zh-cn":"名称"},"length":128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'project_task', $meta$
{"meta_type":"class","internal_name":"project_task","display_name":{"en-us":"Project task","zh-cn":"项目任务"},"visibility":"public",
 "table_name":"t_project_task","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","field":"name","data_type":"string","display_name":{"en-us":"Name","zh-cn":"名称"},"length":128},
  {"meta_type":"property","internal_name":"owner_project_internal_name","field":"owner_project_internal_name","data_type":"meta_internal_name","length":64},
  {"meta_type":"property","internal_name":"owner_project_object_id","field":"owner_project_object_id","data_type":"int64"}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'project_template_task', $meta$
{"meta_type":"class","internal_name":"project_template_task","display_name":{"en-us":"Project template task","zh-cn":"项目模板任务"},"visibility":"public",
 "table_name":"t_project_template_task","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","field":"name","data_type":"string","display_name":{"en-us":"Name","zh-cn":"名称"},"length":128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'task_change_request', $meta$
{"meta_type":"class","internal_name":"task_change_request","display_name":{"en-us":"Task change request","zh-cn":"任务变更申请"},"visibility":"public",
 "table_name":"t_task_change_request","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","field":"name","data_type":"string","display_name":{"en-us":"Name","zh-cn":"名称"},"length":128},
  {"meta_type":"property","internal_name":"owner_project_internal_name","field":"owner_project_internal_name","data_type":"meta_internal_name","length":64},
  {"meta_type":"property","internal_name":"owner_project_object_id","field":"owner_project_object_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"change_reason","field":"change_reason","data_type":"string","length":256}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'task_change_request_item', $meta$
{"meta_type":"class","internal_name":"task_change_request_item","display_name":{"en-us":"Task change request item","zh-cn":"任务变更项"},"visibility":"public",
 "table_name":"t_task_change_request_item","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"task_internal_name","field":"task_internal_name","data_type":"meta_internal_name","length":64},
  {"meta_type":"property","internal_name":"task_object_id","field":"task_object_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"owner_task_change_request_internal_name","field":"owner_task_change_request_internal_name","data_type":"meta_internal_name","length":64},
  {"meta_type":"property","internal_name":"owner_task_change_request_object_id","field":"owner_task_change_request_object_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"source_change_content","field":"source_change_content","data_type":"text"},
  {"meta_type":"property","internal_name":"change_content","field":"change_content","data_type":"text"}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'work_report', $meta$
{"meta_type":"class","internal_name":"work_report","display_name":{"en-us":"Work report","zh-cn":"工时报告"},"visibility":"public",
 "table_name":"t_work_report","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","field":"name","data_type":"string","display_name":{"en-us":"Name","zh-cn":"名称"},"length":128},
  {"meta_type":"property","internal_name":"work_hours","field":"work_hours","data_type":"float64"}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'team', $meta$
{"meta_type":"class","internal_name":"team","display_name":{"en-us":"Team","zh-cn":"团队"},"visibility":"public",
 "table_name":"t_team","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","field":"name","data_type":"string","display_name":{"en-us":"Name","zh-cn":"名称"},"length":128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'team_role', $meta$
{"meta_type":"class","internal_name":"team_role","display_name":{"en-us":"Team role","zh-cn":"团队角色"},"visibility":"public",
 "table_name":"t_team_role","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","field":"name","data_type":"string","display_name":{"en-us":"Name","zh-cn":"名称"},"length":128},
  {"meta_type":"property","internal_name":"team_role_label","field":"team_role_label","data_type":"string","length":64}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'team_actor_set', $meta$
{"meta_type":"class","internal_name":"team_actor_set","display_name":{"en-us":"Team actor set","zh-cn":"团队成员"},"visibility":"public",
 "table_name":"t_team_actor_set","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"team_object_id","field":"team_object_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"team_internal_name","field":"team_internal_name","data_type":"meta_internal_name","length":64},
  {"meta_type":"property","internal_name":"role_object_id","field":"role_object_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"role_internal_name","field":"role_internal_name","data_type":"meta_internal_name","length":64},
  {"meta_type":"property","internal_name":"actor_object_id","field":"actor_object_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"actor_internal_name","field":"actor_internal_name","data_type":"meta_internal_name","length":64}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'delivery_location_template', $meta$
{"meta_type":"class","internal_name":"delivery_location_template","display_name":{"en-us":"Delivery location template","zh-cn":"交付物位置模板"},"visibility":"public",
 "table_name":"t_delivery_location_template","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","field":"name","data_type":"string","display_name":{"en-us":"Name","zh-cn":"名称"},"length":128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'task_category', $meta$
{"meta_type":"class","internal_name":"task_category","display_name":{"en-us":"Task category","zh-cn":"任务类别"},"visibility":"public",
 "table_name":"t_task_category","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","field":"name","data_type":"string","display_name":{"en-us":"Name","zh-cn":"名称"},"length":128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'project_classification_to_project', $meta$
{"meta_type":"link","internal_name":"project_classification_to_project","display_name":{"en-us":"Projects","zh-cn":"项目"},"visibility":"public",
 "table_name":"t_project_classification_to_project","history_table_name":"","rolea":"classification","rolea_name":"project_classification",
 "roleb":"classified_project","roleb_name":"project","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'project_template_classification_to_project_template', $meta$
{"meta_type":"link","internal_name":"project_template_classification_to_project_template","display_name":{"en-us":"Project templates","zh-cn":"项目模板"},"visibility":"public",
 "table_name":"t_project_template_classification_to_project_template","history_table_name":"","rolea":"classification","rolea_name":"project_template_classification",
 "roleb":"classified_template","roleb_name":"project_template","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'project_classification_to_child', $meta$
{"meta_type":"link","internal_name":"project_classification_to_child","display_name":{"en-us":"Sub-classifications","zh-cn":"下级分类"},"visibility":"public",
 "table_name":"t_project_classification_to_child","history_table_name":"","rolea":"parent","rolea_name":"project_classification",
 "roleb":"child","roleb_name":"project_classification","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'project_template_classification_to_child', $meta$
{"meta_type":"link","internal_name":"project_template_classification_to_child","display_name":{"en-us":"Sub-classifications","zh-cn":"下级分类"},"visibility":"public",
 "table_name":"t_project_template_classification_to_child","history_table_name":"","rolea":"parent","rolea_name":"project_template_classification",
 "roleb":"child","roleb_name":"project_template_classification","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'project_task_to_manager', $meta$
{"meta_type":"link","internal_name":"project_task_to_manager","display_name":{"en-us":"Managers","zh-cn":"负责人"},"visibility":"public",
 "table_name":"t_project_task_to_manager","history_table_name":"","rolea":"managed_task","rolea_name":"project_task",
 "roleb":"manager","roleb_name":"person","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'project_task_to_performer', $meta$
{"meta_type":"link","internal_name":"project_task_to_performer","display_name":{"en-us":"Performers","zh-cn":"执行人"},"visibility":"public",
 "table_name":"t_project_task_to_performer","history_table_name":"","rolea":"performed_task","rolea_name":"project_task",
 "roleb":"performer","roleb_name":"person","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'project_template_task_to_performer', $meta$
{"meta_type":"link","internal_name":"project_template_task_to_performer","display_name":{"en-us":"Performers","zh-cn":"执行人"},"visibility":"public",
 "table_name":"t_project_template_task_to_performer","history_table_name":"","rolea":"performed_task","rolea_name":"project_template_task",
 "roleb":"performer","roleb_name":"person","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'task_change_request_to_item', $meta$
{"meta_type":"link","internal_name":"task_change_request_to_item","display_name":{"en-us":"Items","zh-cn":"变更项"},"visibility":"public",
 "table_name":"t_task_change_request_to_item","history_table_name":"","rolea":"request","rolea_name":"task_change_request",
 "roleb":"item","roleb_name":"task_change_request_item","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'team_to_role', $meta$
{"meta_type":"link","internal_name":"team_to_role","display_name":{"en-us":"Roles","zh-cn":"角色"},"visibility":"public",
 "table_name":"t_team_to_role","history_table_name":"","rolea":"team","rolea_name":"team",
 "roleb":"role","roleb_name":"team_role","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'team_to_actor', $meta$
{"meta_type":"link","internal_name":"team_to_actor","display_name":{"en-us":"Actors","zh-cn":"成员"},"visibility":"public",
 "table_name":"t_team_to_actor","history_table_name":"","rolea":"team","rolea_name":"team",
 "roleb":"actor","roleb_name":"person","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'project_template_to_delivery_location_template', $meta$
{"meta_type":"link","internal_name":"project_template_to_delivery_location_template","display_name":{"en-us":"Delivery location template","zh-cn":"交付物位置模板"},"visibility":"public",
 "table_name":"t_project_template_to_delivery_location_template","history_table_name":"","rolea":"owner","rolea_name":"project_template",
 "roleb":"delivery_location_template","roleb_name":"delivery_location_template","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'project_to_task_category', $meta$
{"meta_type":"link","internal_name":"project_to_task_category","display_name":{"en-us":"Task categories","zh-cn":"任务类别"},"visibility":"public",
 "table_name":"t_project_to_task_category","history_table_name":"","rolea":"owner","rolea_name":"project",
 "roleb":"task_category","roleb_name":"task_category","property_sets":["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'project_template_to_task_category', $meta$
{"meta_type":"link","internal_name":"project_template_to_task_category","display_name":{"en-us":"Task categories","zh-cn":"任务类别"},"visibility":"public",
 "table_name":"t_project_template_to_task_category","history_table_name":"","rolea":"owner","rolea_name":"project_template",
 "roleb":"task_category","roleb_name":"task_category","property_sets":["link_base"]}$meta$);
