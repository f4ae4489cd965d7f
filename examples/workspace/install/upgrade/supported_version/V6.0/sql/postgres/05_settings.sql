-- The ids of the process template files the configuration step stores.
CREATE SEQUENCE IF NOT EXISTS seq_id_template_file;
