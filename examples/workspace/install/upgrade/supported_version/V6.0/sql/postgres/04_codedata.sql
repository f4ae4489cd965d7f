-- The id sequences of the code-management classes and links the code-data
-- step fills (its middle tables and objects draw their new ids from them).
CREATE SEQUENCE IF NOT EXISTS seq_id_code_material;
CREATE SEQUENCE IF NOT EXISTS seq_id_enum_code_segment;
CREATE SEQUENCE IF NOT EXISTS seq_id_code_rule;
CREATE SEQUENCE IF NOT EXISTS seq_id_code_rule_segment;
CREATE SEQUENCE IF NOT EXISTS seq_id_code_rule_to_code_rule_segment;
CREATE SEQUENCE IF NOT EXISTS seq_id_code_rule_segment_to_child;
CREATE SEQUENCE IF NOT EXISTS seq_id_code_rule_segment_to_enum_code_segment;
