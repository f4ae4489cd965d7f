-- The tables of the signature migration that no library creates, and the id
-- sequences of its new classes and links. Each statement leaves what exists.
-- The working copy of the migrated templates' activities (u_workflow_meta_activity,
-- which the workflow scripts make) that the signature step rebuilds.
CREATE TABLE IF NOT EXISTS u_workflow_meta_template_activity (source_class_id integer NOT NULL,
  source_object_id bigint NOT NULL, workflow_meta_template_id varchar(64), workflow_meta_template_name varchar(256),
  workflow_meta_activity_id varchar(64), workflow_meta_activity_name varchar(256),
  workflow_meta_template_file_name varchar(256), workflow_meta_activity_type varchar(32));
-- Middle tables of the location configurations and the signatures (each 2024
-- object, its new id and the activity it is bound to), the signatures'
-- history, and the document-signature links with their history.
CREATE TABLE IF NOT EXISTS u_signaturelocationcfg (source_object_id int NOT NULL PRIMARY KEY,
  source_class_id int NOT NULL, internal_name varchar(56) NOT NULL, object_id bigint NOT NULL,
  workflow_meta_template_id varchar(64), workflow_meta_template_name varchar(256),
  workflow_meta_activity_id varchar(64), workflow_meta_activity_name varchar(256),
  from_history_flag smallint DEFAULT 0);
CREATE TABLE IF NOT EXISTS u_signature (LIKE u_signaturelocationcfg INCLUDING ALL);
CREATE TABLE IF NOT EXISTS uh_signature (source_object_id int NOT NULL, source_class_id int NOT NULL,
  source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, internal_name varchar(56) NOT NULL,
  object_id bigint NOT NULL, snapshot_object_id bigint NOT NULL, workflow_meta_template_id varchar(64),
  workflow_meta_template_name varchar(256), workflow_meta_activity_id varchar(64),
  workflow_meta_activity_name varchar(256),
  PRIMARY KEY (source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id));
CREATE TABLE IF NOT EXISTS u_documentsignature (source_object_id int NOT NULL PRIMARY KEY,
  source_class_id int NOT NULL, source_rolea_id int NOT NULL, source_rolea_class_id int NOT NULL,
  source_roleb_id int NOT NULL, source_roleb_class_id int NOT NULL, internal_name varchar(56) NOT NULL,
  object_id bigint NOT NULL, rolea_object_id bigint NOT NULL, rolea_internal_name varchar(56) NOT NULL,
  roleb_object_id bigint NOT NULL, roleb_internal_name varchar(56) NOT NULL, from_history_flag smallint DEFAULT 0);
CREATE TABLE IF NOT EXISTS uh_documentsignature (source_object_id int NOT NULL, source_class_id int NOT NULL,
  source_snapshot_object_id int NOT NULL, source_snapshot_class_id int NOT NULL, source_rolea_id int NOT NULL,
  source_rolea_class_id int NOT NULL, source_roleb_id int NOT NULL, source_roleb_class_id int NOT NULL,
  internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, rolea_object_id bigint NOT NULL,
  rolea_internal_name varchar(56) NOT NULL, roleb_object_id bigint NOT NULL, roleb_internal_name varchar(56) NOT NULL,
  snapshot_object_id bigint NOT NULL,
  PRIMARY KEY (source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id));
CREATE SEQUENCE IF NOT EXISTS seq_id_signature;
CREATE SEQUENCE IF NOT EXISTS seq_id_signature_location;
CREATE SEQUENCE IF NOT EXISTS seq_id_seal_image;
CREATE SEQUENCE IF NOT EXISTS seq_id_signable_object_to_signature;
