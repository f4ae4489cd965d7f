-- The platform's workflow metadata tables (the template import writes them),
-- the classes and links of the workflow instances (roles are platform.sql's): run as
-- "plm" after platform.sql. Each property names its column and type; what it
-- leaves out takes the element model's default.
CREATE TABLE workflow_meta_element (
  object_id varchar(64) PRIMARY KEY,
  owner_object_id varchar(64),
  owner_type integer NOT NULL,
  element_type varchar(32) NOT NULL,
  source_template_object_id varchar(64),
  name varchar(256),
  description text,
  creator varchar(64),
  creation_datetime timestamp,
  lastmodifier varchar(64),
  lastmodify_datetime timestamp,
  content json,
  ui_info json,
  default_instance_flag integer,
  mark varchar(64)
);
CREATE TABLE workflow_meta_element_link (
  object_id varchar(64) PRIMARY KEY,
  owner_object_id varchar(64),
  owner_type integer NOT NULL,
  element_type varchar(64) NOT NULL,
  rolea_object_id varchar(64),
  roleb_object_id varchar(64),
  name varchar(256),
  description text,
  creator varchar(64),
  creation_datetime timestamp,
  lastmodifier varchar(64),
  lastmodify_datetime timestamp,
  content json,
  ui_info json,
  mark varchar(64)
);
CREATE TABLE workflow_meta_templateconstraint_link (
  object_id varchar(64) PRIMARY KEY,
  template_object_id varchar(64) NOT NULL,
  constraint_internal_name varchar(128) NOT NULL,
  constraint_object_id varchar(32) NOT NULL,
  inherit_flag integer,
  creator varchar(64),
  creation_datetime timestamp,
  lastmodifier varchar(64),
  lastmodify_datetime timestamp
);

INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'workflow_process', $meta$
{"meta_type": "class", "internal_name": "workflow_process", "display_name": {"en-us": "Process", "zh-cn": "流程"}, "visibility": "public", "table_name": "t_workflow_process", "history_table_name": "", "property_sets": ["object_base"],
 "properties":[
  {"meta_type": "property", "internal_name": "name", "display_name": {"en-us": "Name"}, "field": "name", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "state", "display_name": {"en-us": "State"}, "field": "state", "data_type": "int32"},
  {"meta_type": "property", "internal_name": "workflow_meta_process_id", "field": "workflow_meta_process_id", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "workflow_meta_template_id", "field": "workflow_meta_template_id", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "workflow_meta_template_instance_id", "field": "workflow_meta_template_instance_id", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "template_classification", "field": "template_classification", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "template_use_type", "field": "template_use_type", "data_type": "string", "length": 128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'workflow_activity', $meta$
{"meta_type": "class", "internal_name": "workflow_activity", "display_name": {"en-us": "Activity", "zh-cn": "活动"}, "visibility": "public", "table_name": "t_workflow_activity", "history_table_name": "", "property_sets": ["object_base"],
 "properties":[
  {"meta_type": "property", "internal_name": "name", "display_name": {"en-us": "Name"}, "field": "name", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "process_object_id", "field": "process_object_id", "data_type": "int64"},
  {"meta_type": "property", "internal_name": "workflow_meta_process_id", "field": "workflow_meta_process_id", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "workflow_meta_activity_id", "field": "workflow_meta_activity_id", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "workflow_meta_template_id", "field": "workflow_meta_template_id", "data_type": "string", "length": 128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'workflow_task', $meta$
{"meta_type": "class", "internal_name": "workflow_task", "display_name": {"en-us": "Task", "zh-cn": "任务"}, "visibility": "public", "table_name": "t_workflow_task", "history_table_name": "", "property_sets": ["object_base"],
 "properties":[
  {"meta_type": "property", "internal_name": "name", "display_name": {"en-us": "Name"}, "field": "name", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "root_process_object_id", "field": "root_process_object_id", "data_type": "int64"},
  {"meta_type": "property", "internal_name": "delegate_object_id", "field": "delegate_object_id", "data_type": "int64"},
  {"meta_type": "property", "internal_name": "workflow_meta_template_id", "field": "workflow_meta_template_id", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "task_classification", "field": "task_classification", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "task_use_type", "field": "task_use_type", "data_type": "string", "length": 128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'workflow_transition', $meta$
{"meta_type": "class", "internal_name": "workflow_transition", "display_name": {"en-us": "Transition", "zh-cn": "迁移"}, "visibility": "public", "table_name": "t_workflow_transition", "history_table_name": "", "property_sets": ["object_base"],
 "properties":[
  {"meta_type": "property", "internal_name": "process_object_id", "field": "process_object_id", "data_type": "int64"},
  {"meta_type": "property", "internal_name": "workflow_meta_transition_id", "field": "workflow_meta_transition_id", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "from_meta_activity_id", "field": "from_meta_activity_id", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "to_meta_activity_id", "field": "to_meta_activity_id", "data_type": "string", "length": 128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'workflow_participant', $meta$
{"meta_type": "class", "internal_name": "workflow_participant", "display_name": {"en-us": "Participant", "zh-cn": "参与者"}, "visibility": "public", "table_name": "t_workflow_participant", "history_table_name": "", "property_sets": ["object_base"],
 "properties":[
  {"meta_type": "property", "internal_name": "performer", "display_name": {"en-us": "Performer"}, "field": "performer", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "process_object_id", "field": "process_object_id", "data_type": "int64"},
  {"meta_type": "property", "internal_name": "workflow_meta_process_id", "field": "workflow_meta_process_id", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "workflow_meta_activity_id", "field": "workflow_meta_activity_id", "data_type": "string", "length": 128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'opinion', $meta$
{"meta_type": "class", "internal_name": "opinion", "display_name": {"en-us": "Opinion", "zh-cn": "意见"}, "visibility": "public", "table_name": "t_opinion", "history_table_name": "", "property_sets": ["object_base"], "behaviors": ["manageable_behavior"],
 "properties":[
  {"meta_type": "property", "internal_name": "content", "display_name": {"en-us": "Content"}, "field": "content", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "creator", "field": "creator", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "creator_object_id", "field": "creator_object_id", "data_type": "int64"},
  {"meta_type": "property", "internal_name": "lastmodifier", "field": "lastmodifier", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "lastmodifier_object_id", "field": "lastmodifier_object_id", "data_type": "int64"},
  {"meta_type": "property", "internal_name": "handler_object_id", "field": "handler_object_id", "data_type": "int64"}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'delegate_strategy', $meta$
{"meta_type": "class", "internal_name": "delegate_strategy", "display_name": {"en-us": "Delegation", "zh-cn": "委托"}, "visibility": "public", "table_name": "t_delegate_strategy", "history_table_name": "", "property_sets": ["object_base"],
 "properties":[
  {"meta_type": "property", "internal_name": "delegator", "display_name": {"en-us": "Delegator"}, "field": "delegator", "data_type": "string", "length": 128},
  {"meta_type": "property", "internal_name": "workflow_meta_template_ids", "field": "workflow_meta_template_ids", "data_type": "string", "length": 128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'workflow_associated_class', $meta$
{"meta_type": "class", "internal_name": "workflow_associated_class", "display_name": {"en-us": "Associated class", "zh-cn": "关联类"}, "visibility": "public", "table_name": "t_workflow_associated_class", "history_table_name": "", "property_sets": ["object_base"],
 "properties":[
  {"meta_type": "property", "internal_name": "assobj_class_id", "field": "assobj_class_id", "data_type": "int32"}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'opinion_to_target', $meta$
{"meta_type": "link", "internal_name": "opinion_to_target", "display_name": {"en-us": "Opinion target", "zh-cn": "意见对象"}, "visibility": "public", "table_name": "t_opinion_to_target", "history_table_name": "", "rolea": "opinion", "rolea_name": "opinion", "roleb": "target", "roleb_name": "target", "property_sets": ["link_base"],
 "properties":[
  {"meta_type": "property", "internal_name": "process_object_id", "field": "process_object_id", "data_type": "int64"}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'workflow_task_to_review_object', $meta$
{"meta_type": "link", "internal_name": "workflow_task_to_review_object", "display_name": {"en-us": "Reviewed object", "zh-cn": "审阅对象"}, "visibility": "public", "table_name": "t_workflow_task_to_review_object", "history_table_name": "", "rolea": "workflow_task", "rolea_name": "workflow_task", "roleb": "review_object", "roleb_name": "review_object", "property_sets": ["link_base"],
 "properties":[
  {"meta_type": "property", "internal_name": "note", "display_name": {"en-us": "Note"}, "field": "note", "data_type": "string", "length": 128}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'workflow_task_to_form', $meta$
{"meta_type": "link", "internal_name": "workflow_task_to_form", "display_name": {"en-us": "Task form", "zh-cn": "任务表单"}, "visibility": "public", "table_name": "t_workflow_task_to_form", "history_table_name": "", "rolea": "workflow_task", "rolea_name": "workflow_task", "roleb": "form", "roleb_name": "form", "property_sets": ["link_base"]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'link', 'workflow_task_to_performer', $meta$
{"meta_type": "link", "internal_name": "workflow_task_to_performer", "display_name": {"en-us": "Task performer", "zh-cn": "任务执行人"}, "visibility": "public", "table_name": "t_workflow_task_to_performer", "history_table_name": "", "rolea": "workflow_task", "rolea_name": "workflow_task", "roleb": "person", "roleb_name": "performer", "property_sets": ["link_base"]}$meta$);

CREATE TABLE t_workflow_process (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp, name varchar(128), state int, workflow_meta_process_id varchar(128), workflow_meta_template_id varchar(128), workflow_meta_template_instance_id varchar(128), template_classification varchar(128), template_use_type varchar(128));
CREATE TABLE t_workflow_activity (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp, name varchar(128), process_object_id bigint, workflow_meta_process_id varchar(128), workflow_meta_activity_id varchar(128), workflow_meta_template_id varchar(128));
CREATE TABLE t_workflow_task (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp, name varchar(128), root_process_object_id bigint, workflow_meta_template_id varchar(128), task_classification varchar(128), task_use_type varchar(128), delegate_object_id bigint DEFAULT 0);
-- The performers of a task (the platform keeps them; the permission step reads them).
CREATE TABLE t_workflow_task_to_performer (object_id bigint PRIMARY KEY, internal_name varchar(64), rolea_object_id bigint, rolea_internal_name varchar(64), roleb_object_id bigint, roleb_internal_name varchar(64));
CREATE TABLE t_workflow_transition (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp, process_object_id bigint, workflow_meta_transition_id varchar(128), from_meta_activity_id varchar(128), to_meta_activity_id varchar(128));
CREATE TABLE t_workflow_participant (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp, performer varchar(128), process_object_id bigint, workflow_meta_process_id varchar(128), workflow_meta_activity_id varchar(128));
CREATE TABLE t_opinion (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp, content varchar(128), creator varchar(128), creator_object_id bigint, lastmodifier varchar(128), lastmodifier_object_id bigint, handler_object_id bigint);
CREATE TABLE t_delegate_strategy (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp, delegator varchar(128), workflow_meta_template_ids varchar(128));
CREATE TABLE t_workflow_associated_class (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp, assobj_class_id int);
CREATE TABLE t_opinion_to_target (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp, rolea_object_id bigint, rolea_internal_name varchar(64), roleb_object_id bigint, roleb_internal_name varchar(64), process_object_id bigint);
CREATE TABLE t_workflow_task_to_review_object (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp, rolea_object_id bigint, rolea_internal_name varchar(64), roleb_object_id bigint, roleb_internal_name varchar(64), note varchar(128));
CREATE TABLE t_workflow_task_to_form (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp, rolea_object_id bigint, rolea_internal_name varchar(64), roleb_object_id bigint, roleb_internal_name varchar(64));
-- Written by the workflow instance step itself, without a mapping file.
CREATE TABLE t_workflow_process_to_opinion (object_id bigint PRIMARY KEY, internal_name varchar(64),
  creation_date timestamp, rolea_object_id bigint, rolea_internal_name varchar(64), roleb_object_id bigint,
  roleb_internal_name varchar(64), workflow_process_object_id bigint, workflow_meta_process_name varchar(128),
  workflow_meta_activity_id varchar(64), workflow_meta_activity_name varchar(128), workflow_activity_object_id bigint,
  workflow_task_object_id bigint);
