-- The change notices and change requests: the id sequences of their classes
-- and links. The change links also read the signatures' middle table and
-- draw from the signature links' sequence, which the signature scripts make.
CREATE SEQUENCE IF NOT EXISTS seq_id_ecn;
CREATE SEQUENCE IF NOT EXISTS seq_id_ecr;
CREATE SEQUENCE IF NOT EXISTS seq_id_ecn_to_changeable_object;
CREATE SEQUENCE IF NOT EXISTS seq_id_ecr_to_changeable_object;
CREATE SEQUENCE IF NOT EXISTS seq_id_form_to_owner;
CREATE SEQUENCE IF NOT EXISTS seq_id_form_to_reference_documenation;
CREATE SEQUENCE IF NOT EXISTS seq_id_ecn_to_ecr;
