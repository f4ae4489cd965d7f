-- Prepares the new database for reading the 2024 data: its login may read the
-- 2024 schema, and the preparation is recorded in the new database. Names are
-- written quoted, so names such as PLM-2024 work as they are.
\connect "%to_dbname%"
GRANT USAGE ON SCHEMA "%from_dbuser%" TO "%to_dbuser%";
GRANT SELECT ON ALL TABLES IN SCHEMA "%from_dbuser%" TO "%to_dbuser%";
CREATE TABLE IF NOT EXISTS public.u_upgrade_prepare (from_db varchar(64), from_user varchar(64), to_user varchar(64), tables_2024 integer, prepared_at timestamp DEFAULT now());
ALTER TABLE public.u_upgrade_prepare OWNER TO "%to_dbuser%";
INSERT INTO public.u_upgrade_prepare (from_db, from_user, to_user, tables_2024)
  SELECT '%from_dbname%', '%from_dbuser%', '%to_dbuser%', count(*) FROM pg_tables WHERE schemaname = '%from_dbuser%';
SELECT from_db AS "2024 database", from_user AS "2024 schema", to_user AS "readable by", tables_2024 AS "2024 tables"
  FROM public.u_upgrade_prepare ORDER BY prepared_at DESC LIMIT 1;
