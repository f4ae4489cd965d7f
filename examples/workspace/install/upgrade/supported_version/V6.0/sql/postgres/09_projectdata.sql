-- What the project steps need of the version's scripts: the id sequences of the new project classes
-- and links they fill, and the middle tables that no library creates. Each statement leaves what exists.
CREATE SEQUENCE IF NOT EXISTS seq_id_project_classification;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_classification;
CREATE SEQUENCE IF NOT EXISTS seq_id_project;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_task;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_task;
CREATE SEQUENCE IF NOT EXISTS seq_id_task_change_request;
CREATE SEQUENCE IF NOT EXISTS seq_id_task_change_request_item;
CREATE SEQUENCE IF NOT EXISTS seq_id_work_report;
CREATE SEQUENCE IF NOT EXISTS seq_id_team;
CREATE SEQUENCE IF NOT EXISTS seq_id_team_role;
CREATE SEQUENCE IF NOT EXISTS seq_id_team_actor_set;
CREATE SEQUENCE IF NOT EXISTS seq_id_delivery_location_template;
CREATE SEQUENCE IF NOT EXISTS seq_id_task_category;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_classification_to_project;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_classification_to_project_template;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_classification_to_child;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_classification_to_child;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_task_to_manager;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_task_to_performer;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_task_to_performer;
CREATE SEQUENCE IF NOT EXISTS seq_id_task_change_request_to_item;
CREATE SEQUENCE IF NOT EXISTS seq_id_team_to_role;
CREATE SEQUENCE IF NOT EXISTS seq_id_team_to_actor;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_to_delivery_location_template;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_to_task_category;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_to_task_category;
-- The change forms' middle table: one row per 2024 change form and migrated task.
CREATE TABLE IF NOT EXISTS u_pmchangeform (source_class_id int NOT NULL, source_object_id int NOT NULL,
  internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, item_internal_name varchar(56) NOT NULL,
  item_object_id bigint NOT NULL, source_task_class_id int, source_task_object_id int,
  task_internal_name varchar(56), task_object_id bigint, source_project_object_id bigint,
  project_internal_name varchar(56), project_object_id bigint, PRIMARY KEY (source_object_id, source_task_object_id));
-- The teams' middle table: each migrated 2024 team-role person with the new team, role and person.
CREATE TABLE IF NOT EXISTS u_team_role_person (source_link_class_id int NOT NULL, source_link_object_id int PRIMARY KEY,
  team_internal_name varchar(56), team_object_id bigint, role_internal_name varchar(56), role_object_id bigint,
  person_internal_name varchar(56), person_object_id bigint);
-- The reference material's middle tables: each owner and document with the new link's id.
CREATE TABLE IF NOT EXISTS u_project_to_referable_object (source_link_class_id int, source_link_object_id int,
  source_owner_class_id int, source_owner_object_id int, source_doc_class_id int, source_doc_object_id int,
  internal_name varchar(56), object_id bigint PRIMARY KEY, owner_internal_name varchar(56), owner_object_id bigint,
  documentation_internal_name varchar(56), documentation_object_id bigint);
CREATE TABLE IF NOT EXISTS u_project_template_to_referable_object (LIKE u_project_to_referable_object INCLUDING ALL);
-- What the platform's permission engine assigns: one row per permission item.
CREATE TABLE IF NOT EXISTS t_role_permission_assignment (role_internal_name varchar(64), role_object_id bigint,
  class_internal_name varchar(64), classification_internal_name varchar(64), permission_rule_object_id bigint,
  permission_rule_internal_name varchar(64), permission_rule_index int, permission_item text);
