-- The id sequences of the new classes and links the steps fill. A step that
-- keeps the 2024 ids moves its sequence above them; a later run leaves it there.
CREATE SEQUENCE IF NOT EXISTS seq_id_person;
CREATE SEQUENCE IF NOT EXISTS seq_id_part;
CREATE SEQUENCE IF NOT EXISTS seq_id_standard_part;
CREATE SEQUENCE IF NOT EXISTS seq_id_part_owner;
