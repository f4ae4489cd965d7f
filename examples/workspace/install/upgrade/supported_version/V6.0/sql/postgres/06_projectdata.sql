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
CREATE SEQUENCE IF NOT EXISTS seq_id_project_classification_to_project;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_classification_to_project_template;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_classification_to_child;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_classification_to_child;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_task_to_manager;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_task_to_performer;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_task_to_performer;
CREATE SEQUENCE IF NOT EXISTS seq_id_task_change_request_to_item;
-- The change forms' middle table: one row per 2024 change form and migrated task.
CREATE TABLE IF NOT EXISTS u_pmchangeform (source_class_id int NOT NULL, source_object_id int NOT NULL,
  internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, item_internal_name varchar(56) NOT NULL,
  item_object_id bigint NOT NULL, source_task_class_id int, source_task_object_id int,
  task_internal_name varchar(56), task_object_id bigint, source_project_object_id bigint,
  project_internal_name varchar(56), project_object_id bigint, PRIMARY KEY (source_object_id, source_task_object_id));
