CREATE TABLE IF NOT EXISTS u_class_mapping (old_class_id varchar(64), old_object_id varchar(64), new_internal_name varchar(64), new_object_id bigint);
CREATE TABLE IF NOT EXISTS u_vault (vault_id bigint, name varchar(128));
CREATE TABLE IF NOT EXISTS u_upgrade_info (name varchar(128), done integer);
