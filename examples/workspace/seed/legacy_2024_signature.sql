-- The 2024 signature data (Signature 1010, SignatureLocationCfg 1011, SealImage
-- 1012; the link DocumentSignature 2010), run as the 2024 login after
-- legacy_2024.sql. WfTemplate names a workflow template by its file name (as the
-- template step records it, without extension) or its name, DocWfState and
-- WfState a task activity of it. The sample has no snapshots and no document
-- signature: the link table and the history tables are empty.
CREATE TABLE t_signature (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128),
  wftemplate varchar(256), docwfstate varchar(256));
CREATE TABLE h_signature (obj_id int, class_id int, snapshot_id int, snapshot_class_id int, name varchar(128),
  wftemplate varchar(256), docwfstate varchar(256));
INSERT INTO t_signature VALUES
  (1010001, 1010, 'Design review', 'part_release', 'Review'),
  (1010002, 1010, 'Release approval', 'Part release', 'Approve');
CREATE TABLE t_sigloccfg (obj_id int PRIMARY KEY, class_id int NOT NULL, location varchar(128),
  wftemplate varchar(256), wfstate varchar(256));
INSERT INTO t_sigloccfg VALUES (1011001, 1011, 'title block, right', 'part_release', 'Review');
CREATE TABLE t_sealimage (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128));
CREATE TABLE h_sealimage (obj_id int, class_id int, snapshot_id int, snapshot_class_id int, name varchar(128));
INSERT INTO t_sealimage VALUES (1012001, 1012, 'Company seal'), (1012002, 1012, 'Quality stamp');
CREATE TABLE t_docsign (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, rolea_class_id int,
  roleb_id int, roleb_class_id int, rev_id int);
CREATE TABLE h_docsign (obj_id int, class_id int, rolea_id int, rolea_class_id int, roleb_id int,
  roleb_class_id int, rev_id int, snapshot_id int, snapshot_class_id int);
