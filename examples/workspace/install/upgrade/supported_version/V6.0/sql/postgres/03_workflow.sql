-- The tables and sequences of the workflow steps that no library creates. Run
-- at every runtime check: each statement leaves what exists.
-- The id-mapping tables of the workflow-template step: each migrated 2024
-- template (2463) or template instance (2464), its processes, activities and
-- transitions, with their new workflow metadata ids.
CREATE TABLE IF NOT EXISTS u_workflow_meta_template (source_class_id int NOT NULL, source_object_id bigint NOT NULL,
  workflow_meta_template_id varchar(64), workflow_meta_template_classification varchar(64),
  workflow_meta_template_use_type varchar(64), upgrade_success_flag int, import_success_flag int DEFAULT 0);
CREATE TABLE IF NOT EXISTS u_workflow_meta_process (source_class_id int NOT NULL, source_object_id bigint NOT NULL,
  source_workflow_meta_process_id varchar(128), workflow_meta_process_id varchar(64),
  workflow_meta_template_id varchar(64), upgrade_success_flag int, import_success_flag int DEFAULT 0);
CREATE TABLE IF NOT EXISTS u_workflow_meta_activity (source_class_id int NOT NULL, source_object_id bigint NOT NULL,
  workflow_meta_template_id varchar(64), source_workflow_meta_process_id varchar(128),
  workflow_meta_process_id varchar(64), source_workflow_meta_activity_id varchar(128),
  workflow_meta_activity_id varchar(64), workflow_meta_template_name varchar(256),
  workflow_meta_template_file_name varchar(256), workflow_meta_process_name varchar(256),
  workflow_meta_activity_name varchar(256), workflow_meta_activity_type varchar(32), upgrade_success_flag int,
  import_success_flag int DEFAULT 0);
CREATE TABLE IF NOT EXISTS u_workflow_meta_transition (source_class_id int NOT NULL, source_object_id bigint NOT NULL,
  source_workflow_meta_process_id varchar(128), workflow_meta_template_id varchar(64),
  workflow_meta_process_id varchar(64), source_workflow_meta_transition_id varchar(128),
  workflow_meta_transition_id varchar(64), upgrade_success_flag int, import_success_flag int DEFAULT 0);

-- The middle tables of the workflow instance step: each 2024 row's class and
-- id, its new class and id, and the workflow metadata ids it was given.
CREATE TABLE IF NOT EXISTS u_wfprocessinst (source_class_id int NOT NULL, source_object_id int PRIMARY KEY,
  internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, workflow_meta_process_id varchar(64),
  workflow_meta_template_id varchar(64), workflow_meta_template_instance_id varchar(64),
  workflow_meta_template_classification varchar(64), workflow_meta_template_use_type varchar(64));
CREATE TABLE IF NOT EXISTS u_wfactivityinst (source_class_id int NOT NULL, source_object_id int PRIMARY KEY,
  internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, workflow_meta_process_id varchar(64),
  workflow_meta_activity_id varchar(64), workflow_meta_template_id varchar(64));
CREATE TABLE IF NOT EXISTS u_wfworkitem (source_class_id int NOT NULL, source_object_id int PRIMARY KEY,
  internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, workflow_meta_template_id varchar(64),
  workflow_meta_task_classification varchar(64), workflow_meta_task_use_type varchar(64));
CREATE TABLE IF NOT EXISTS u_wftransitioninst (source_class_id int NOT NULL, source_object_id int PRIMARY KEY,
  internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, workflow_meta_transition_id varchar(64),
  workflow_from_meta_activity_id varchar(64), workflow_to_meta_activity_id varchar(64));
CREATE TABLE IF NOT EXISTS u_wfparticipantinst (source_class_id int NOT NULL, source_object_id int PRIMARY KEY,
  internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, workflow_meta_process_id varchar(64),
  workflow_meta_activity_id varchar(64));
CREATE TABLE IF NOT EXISTS u_wfdynamicperform (source_class_id int NOT NULL, source_object_id int PRIMARY KEY,
  internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, workflow_meta_process_id varchar(64),
  workflow_meta_activity_id varchar(64));
CREATE TABLE IF NOT EXISTS u_delegatedata (source_class_id int NOT NULL, source_object_id int PRIMARY KEY,
  internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, workflow_meta_template_ids varchar(1024));
CREATE TABLE IF NOT EXISTS u_opiniontotargetlink (source_class_id int NOT NULL, source_object_id int PRIMARY KEY,
  internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, roleb_object_id bigint NOT NULL,
  roleb_internal_name varchar(56) NOT NULL);
CREATE TABLE IF NOT EXISTS u_wfworkitemreviewobjectlink (source_class_id int NOT NULL, source_object_id int PRIMARY KEY,
  internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, rolea_object_id bigint NOT NULL,
  rolea_internal_name varchar(56) NOT NULL, roleb_object_id bigint NOT NULL, roleb_internal_name varchar(56) NOT NULL);

-- The id sequences of the new roles and of the workflow classes and links.
CREATE SEQUENCE IF NOT EXISTS seq_id_role;
CREATE SEQUENCE IF NOT EXISTS seq_id_workflow_process;
CREATE SEQUENCE IF NOT EXISTS seq_id_workflow_activity;
CREATE SEQUENCE IF NOT EXISTS seq_id_workflow_task;
CREATE SEQUENCE IF NOT EXISTS seq_id_workflow_transition;
CREATE SEQUENCE IF NOT EXISTS seq_id_workflow_participant;
CREATE SEQUENCE IF NOT EXISTS seq_id_opinion;
CREATE SEQUENCE IF NOT EXISTS seq_id_delegate_strategy;
CREATE SEQUENCE IF NOT EXISTS seq_id_workflow_associated_class;
CREATE SEQUENCE IF NOT EXISTS seq_id_opinion_to_target;
CREATE SEQUENCE IF NOT EXISTS seq_id_workflow_task_to_review_object;
CREATE SEQUENCE IF NOT EXISTS seq_id_workflow_task_to_form;
CREATE SEQUENCE IF NOT EXISTS seq_id_workflow_process_to_opinion;
