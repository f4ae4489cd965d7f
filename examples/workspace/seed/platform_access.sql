-- The installed platform's permission classes (run as its login after platform.sql):
-- roles, class permission rules, role permission settings and task roles with the
-- global one labelled "person_owned_roles"; parts are under role-based access
-- control, with the behaviour "object_manage".
CREATE TABLE plm_class_permission_rule (object_id bigint PRIMARY KEY, internal_name varchar(64),
                                        creation_date timestamp, name varchar(256),
                                        rbac_meta_internal_name varchar(64), permission_rule_expression text);
CREATE TABLE plm_role_permission_setting (object_id bigint PRIMARY KEY, internal_name varchar(64),
                                          creation_date timestamp, role_internal_name varchar(64),
                                          role_object_id bigint, enable_flag smallint DEFAULT 0,
                                          permission_item_behavior_name varchar(64),
                                          permission_item_method_name varchar(64),
                                          permission_item_class_name varchar(64), permission_rule_index integer,
                                          permission_rule_internal_name varchar(64),
                                          permission_rule_object_id bigint, permission_item_key varchar(64));
CREATE TABLE plm_task_role (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp,
                            name varchar(128), global_flag smallint DEFAULT 0, role_label varchar(64));
INSERT INTO plm_task_role VALUES (1, 'task_role', now(), 'Owner roles', -1, 'person_owned_roles');

INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'concept', 'support_rbac', $meta$
{"meta_type":"concept","internal_name":"support_rbac","display_name":{"en-us":"Role-based access control","zh-cn":"角色权限控制"},"visibility":"public","behaviors":[]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'behavior', 'object_manage', $meta$
{"meta_type":"behavior","internal_name":"object_manage","display_name":{"en-us":"Manage objects","zh-cn":"对象管理"},"visibility":"public","authorizable":1,"authorize_type":0,"methods":[]}$meta$);
UPDATE meta_element SET meta = jsonb_set(jsonb_set(meta, '{concepts}', '["support_rbac"]'), '{behaviors}', '["object_manage"]')
 WHERE meta_type = 'class' AND internal_name = 'part';
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'class_permission_rule', $meta$
{"meta_type":"class","internal_name":"class_permission_rule","display_name":{"en-us":"Class permission rule","zh-cn":"类权限规则"},"visibility":"public",
 "table_name":"plm_class_permission_rule","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","display_name":{"en-us":"Name","zh-cn":"名称"},"field":"name","data_type":"string","length":256},
  {"meta_type":"property","internal_name":"rbac_meta_internal_name","field":"rbac_meta_internal_name","data_type":"meta_internal_name","length":64},
  {"meta_type":"property","internal_name":"permission_rule_expression","field":"permission_rule_expression","data_type":"text"}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'role_permission_setting', $meta$
{"meta_type":"class","internal_name":"role_permission_setting","display_name":{"en-us":"Role permission setting","zh-cn":"角色权限设置"},"visibility":"public",
 "table_name":"plm_role_permission_setting","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"role_internal_name","field":"role_internal_name","data_type":"meta_internal_name","length":64},
  {"meta_type":"property","internal_name":"role_object_id","field":"role_object_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"enable_flag","field":"enable_flag","data_type":"boolean","default_val":"$false"},
  {"meta_type":"property","internal_name":"permission_item_behavior_name","field":"permission_item_behavior_name","data_type":"string","length":64},
  {"meta_type":"property","internal_name":"permission_item_method_name","field":"permission_item_method_name","data_type":"string","length":64},
  {"meta_type":"property","internal_name":"permission_item_class_name","field":"permission_item_class_name","data_type":"string","length":64},
  {"meta_type":"property","internal_name":"permission_rule_index","field":"permission_rule_index","data_type":"int32"},
  {"meta_type":"property","internal_name":"permission_rule_internal_name","field":"permission_rule_internal_name","data_type":"meta_internal_name","length":64},
  {"meta_type":"property","internal_name":"permission_rule_object_id","field":"permission_rule_object_id","data_type":"int64"},
  {"meta_type":"property","internal_name":"permission_item_key","field":"permission_item_key","data_type":"string","length":64}
 ]}$meta$);
INSERT INTO meta_element VALUES ('release', 0, 'install', now(), '', now(), 'class', 'task_role', $meta$
{"meta_type":"class","internal_name":"task_role","display_name":{"en-us":"Task role","zh-cn":"任务角色"},"visibility":"public",
 "table_name":"plm_task_role","history_table_name":"","property_sets":["object_base"],
 "properties":[
  {"meta_type":"property","internal_name":"name","display_name":{"en-us":"Name","zh-cn":"名称"},"field":"name","data_type":"string","length":128},
  {"meta_type":"property","internal_name":"global_flag","field":"global_flag","data_type":"boolean","default_val":"$false"},
  {"meta_type":"property","internal_name":"role_label","field":"role_label","data_type":"string","length":64}
 ]}$meta$);
