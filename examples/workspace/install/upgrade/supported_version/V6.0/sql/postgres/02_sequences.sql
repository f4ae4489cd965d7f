-- The id sequences of the new classes and links the steps fill. A step that
-- keeps the 2024 ids moves its sequence above them; a later run leaves it there.
CREATE SEQUENCE IF NOT EXISTS seq_id_person;
CREATE SEQUENCE IF NOT EXISTS seq_id_department;
CREATE SEQUENCE IF NOT EXISTS seq_id_department_to_child;
CREATE SEQUENCE IF NOT EXISTS seq_id_person_set_to_member;
CREATE SEQUENCE IF NOT EXISTS seq_id_part;
CREATE SEQUENCE IF NOT EXISTS seq_id_standard_part;
CREATE SEQUENCE IF NOT EXISTS seq_id_part_owner;
CREATE SEQUENCE IF NOT EXISTS seq_id_product;
CREATE SEQUENCE IF NOT EXISTS seq_id_cad_bom;
CREATE SEQUENCE IF NOT EXISTS seq_id_product_to_bom;
CREATE SEQUENCE IF NOT EXISTS seq_id_cad_bom_to_bom_item;
CREATE SEQUENCE IF NOT EXISTS seq_id_cad_bom_item_to_child;
CREATE SEQUENCE IF NOT EXISTS seq_id_file;
