-- What the permission step reads and writes and no library creates. Run at every
-- runtime check: each statement leaves what exists.
-- 2024 class permission rule (secured class, number) -> the new rule.
CREATE TABLE IF NOT EXISTS u_classexpindexset (source_secu_class_id int, source_property_filter_index int,
  internal_name varchar(56), object_id bigint, rbac_meta_internal_name varchar(64));
-- Migrated workflow objects under dynamic security -> the global task role.
CREATE TABLE IF NOT EXISTS t_tbac_object_to_task_role (object_id bigint PRIMARY KEY, internal_name varchar(64),
  rolea_object_id bigint, rolea_internal_name varchar(64), roleb_object_id bigint, roleb_internal_name varchar(64),
  actor_object_id bigint, actor_internal_name varchar(64));
CREATE SEQUENCE IF NOT EXISTS seq_id_class_permission_rule;
CREATE SEQUENCE IF NOT EXISTS seq_id_role_permission_setting;
CREATE SEQUENCE IF NOT EXISTS seq_id_tbac_object_to_task_role;
