-- The tables of the new database that the upgrade steps read and write and no
-- library creates. Run at every runtime check: each statement leaves what exists.
-- 2024 class id -> new class (the class-mapping strategy rewrites it).
CREATE TABLE IF NOT EXISTS u_class_mapping (source_class_id int NOT NULL, internal_name varchar(56) NOT NULL);
-- 2024 vault -> vault instance, and its folders -> instance, virtual disk and path (the vault step fills them).
CREATE TABLE IF NOT EXISTS u_vault (source_object_id int, source_class_id int, source_name varchar(256), vault varchar(256));
CREATE TABLE IF NOT EXISTS u_vault_path (source_object_id int, source_class_id int, source_path varchar(255),
  vault varchar(256), virtual_disk varchar(256), path varchar(255));
-- Done-markers of finished pieces of work.
CREATE TABLE IF NOT EXISTS u_upgrade_info (name varchar(256) NOT NULL);
