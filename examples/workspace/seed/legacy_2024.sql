-- A small 2024 database: run as the 2024 login, into the schema of its own name.
-- Every table has the 2024 object columns (obj_id, class_id); a link table has the
-- ids and classes of its two ends as well. A parent class's table holds the rows
-- of its sub-classes too: T_PART holds the standard part that T_STANDARD_PART
-- describes. A stored lookup value is the value and the lookup's class id, each
-- padded to 12 characters (PartStatus is 3001: 0 Draft, 1 Released).
CREATE TABLE t_part (
  obj_id int PRIMARY KEY,
  class_id int NOT NULL,
  code varchar(64) NOT NULL,
  name varchar(128),
  quantity float8,
  status varchar(24),
  finish varchar(32),
  creator bigint,
  create_time timestamp,
  state varchar(32)
);
CREATE TABLE t_standard_part (LIKE t_part INCLUDING ALL, standard_no varchar(64));
CREATE TABLE t_person (
  obj_id int PRIMARY KEY,
  class_id int NOT NULL,
  login_name varchar(64) NOT NULL,
  name varchar(128)
);
CREATE TABLE t_part_owner (
  obj_id int PRIMARY KEY,
  class_id int NOT NULL,
  rolea_id int,
  rolea_class_id int,
  roleb_id int,
  roleb_class_id int,
  role varchar(32)
);
INSERT INTO t_person VALUES
  (1200001, 1002, 'admin', 'Administrator'),
  (1200002, 1002, 'jchen', 'Jia Chen');
INSERT INTO t_part VALUES
  (1001001, 1001, 'P-1001', 'Bracket', 4, '000000000001000000003001', 'zinc', 1200002, '2024-03-04 09:12:00', 'Released'),
  (1001002, 1001, 'P-1002', 'Hinge', 2, '000000000000000000003001', NULL, 1200002, '2024-03-05 14:30:00', 'InWork'),
  (1001003, 1001, 'P-1003', 'Cover plate', 1, '000000000001000000003001', 'anodised', 1200001, '2024-04-11 08:05:00', 'Released'),
  (1003001, 1003, 'S-2001', 'Hex bolt M8x20', 8, '000000000001000000003001', 'zinc', 1200001, '2024-02-20 10:00:00', 'Released');
INSERT INTO t_standard_part VALUES
  (1003001, 1003, 'S-2001', 'Hex bolt M8x20', 8, '000000000001000000003001', 'zinc', 1200001, '2024-02-20 10:00:00', 'Released', 'ISO 4017');
-- PartOwner (2001): a part (role A) and the person who owns it (role B).
INSERT INTO t_part_owner VALUES
  (2001001, 2001, 1001001, 1001, 1200002, 1002, 'designer'),
  (2001002, 2001, 1001003, 1001, 1200001, 1002, 'reviewer'),
  (2001003, 2001, 1003001, 1003, 1200001, 1002, 'designer');
