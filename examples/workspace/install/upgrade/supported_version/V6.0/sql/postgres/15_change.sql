-- The change notices and change requests: the id sequences of their classes
-- and links, and the signatures' middle table that the signature migration
-- fills and the change links read (empty when no signature was migrated).
CREATE SEQUENCE IF NOT EXISTS seq_id_ecn;
CREATE SEQUENCE IF NOT EXISTS seq_id_ecr;
CREATE SEQUENCE IF NOT EXISTS seq_id_ecn_to_changeable_object;
CREATE SEQUENCE IF NOT EXISTS seq_id_ecr_to_changeable_object;
CREATE SEQUENCE IF NOT EXISTS seq_id_form_to_owner;
CREATE SEQUENCE IF NOT EXISTS seq_id_form_to_reference_documenation;
CREATE SEQUENCE IF NOT EXISTS seq_id_signable_object_to_signature;
CREATE SEQUENCE IF NOT EXISTS seq_id_ecn_to_ecr;
CREATE TABLE IF NOT EXISTS u_signature (source_object_id int NOT NULL, source_class_id int NOT NULL,
  internal_name varchar(56) NOT NULL, object_id bigint NOT NULL, workflow_meta_template_id varchar(64),
  workflow_meta_template_name varchar(256), workflow_meta_activity_id varchar(64),
  workflow_meta_activity_name varchar(256));
