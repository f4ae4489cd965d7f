-- A small 2024 database: run as the 2024 login, into the schema of its own name.
-- Every table has the 2024 object columns (obj_id, class_id); a link table has the
-- ids and classes of its two ends as well. A parent class's table holds the rows
-- of its sub-classes too: T_PART holds the standard part that T_STANDARD_PART
-- describes. A stored lookup value is the value and the lookup's class id, each
-- padded to 12 characters (PartStatus is 3001: 0 Draft, 1 Released).
-- Class ids: Part 1019 (the number every 2024 installation gives its parts),
-- Person 1002, StandardPart 1003, Product 1004, Organization 1005, File 1006,
-- vaults 1007; links PartOwner 2001, ProductPartLink 2002, PartPartLink 2003,
-- OrganizationPerson 2004, OrganizationChild 2005, vault files 2006.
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
-- Persons: "name" is the login. A recycled person has a recycle_id, a locked one
-- state 0 and a re-login lock.
CREATE TABLE t_person (
  obj_id int PRIMARY KEY,
  class_id int NOT NULL,
  name varchar(64) NOT NULL,
  full_name varchar(128),
  adminflag int NOT NULL DEFAULT 0,
  recycle_id int,
  state int,
  reloginlockflag int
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
-- The three built-in logins of the 2024 installation (the new platform has its
-- own), an administrator, and persons in and outside the organisations.
INSERT INTO t_person VALUES
  (1200001, 1002, 'admin', 'Administrator', 1, 0, 1, 0),
  (1200002, 1002, 'jchen', 'Jia Chen', 0, 0, 1, 0),
  (1200003, 1002, 'lwang', 'Li Wang', 0, 0, 1, 0),
  (1200004, 1002, 'mzhao', 'Min Zhao', 0, 0, 0, 1),
  (1200005, 1002, 'SystemAdmin', 'System administrator', 1, 0, 1, 0),
  (1200006, 1002, 'SecAdmin', 'Security administrator', 1, 0, 1, 0),
  (1200007, 1002, 'Auditor', 'Auditor', 1, 0, 1, 0);
INSERT INTO t_part VALUES
  (1001001, 1019, 'P-1001', 'Bracket', 4, '000000000001000000003001', 'zinc', 1200002, '2024-03-04 09:12:00', 'Released'),
  (1001002, 1019, 'P-1002', 'Hinge', 2, '000000000000000000003001', NULL, 1200002, '2024-03-05 14:30:00', 'InWork'),
  (1001003, 1019, 'P-1003', 'Cover plate', 1, '000000000001000000003001', 'anodised', 1200001, '2024-04-11 08:05:00', 'Released'),
  (1003001, 1003, 'S-2001', 'Hex bolt M8x20', 8, '000000000001000000003001', 'zinc', 1200001, '2024-02-20 10:00:00', 'Released');
INSERT INTO t_standard_part VALUES
  (1003001, 1003, 'S-2001', 'Hex bolt M8x20', 8, '000000000001000000003001', 'zinc', 1200001, '2024-02-20 10:00:00', 'Released', 'ISO 4017');
-- PartOwner: a part (role A) and the person who owns it (role B).
INSERT INTO t_part_owner VALUES
  (2001001, 2001, 1001001, 1019, 1200002, 1002, 'designer'),
  (2001002, 2001, 1001003, 1019, 1200001, 1002, 'reviewer'),
  (2001003, 2001, 1003001, 1003, 1200001, 1002, 'designer');

-- The organisation: Tooling belongs to Manufacturing; Li Wang works in Design,
-- Min Zhao in Tooling.
CREATE TABLE t_organization (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128));
INSERT INTO t_organization VALUES (1005001, 1005, 'Design'), (1005002, 1005, 'Manufacturing'), (1005003, 1005, 'Tooling');
CREATE TABLE t_organizationchild (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, rolea_class_id int,
                                  roleb_id int, roleb_class_id int);
INSERT INTO t_organizationchild VALUES (2005001, 2005, 1005002, 1005, 1005003, 1005);
CREATE TABLE t_organizationperson (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, rolea_class_id int,
                                   roleb_id int, roleb_class_id int);
INSERT INTO t_organizationperson VALUES (2004001, 2004, 1005001, 1005, 1200003, 1002),
                                        (2004002, 2004, 1005003, 1005, 1200004, 1002);

-- A product and its structure: the door module holds two brackets and a cover
-- plate, each bracket a hinge.
CREATE TABLE t_product (obj_id int PRIMARY KEY, class_id int NOT NULL, code varchar(64), name varchar(128),
                        creator varchar(64));
INSERT INTO t_product VALUES (1004001, 1004, 'PR-100', 'Door module', 'jchen');
CREATE TABLE t_productpartlink (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, rolea_class_id int,
                                roleb_id int, roleb_class_id int, quantity float8, find_number int);
INSERT INTO t_productpartlink VALUES (2002001, 2002, 1004001, 1004, 1001001, 1019, 2, 10),
                                     (2002002, 2002, 1004001, 1004, 1001003, 1019, 1, 20);
CREATE TABLE t_partpartlink (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, rolea_class_id int,
                             roleb_id int, roleb_class_id int, quantity float8, find_number int);
INSERT INTO t_partpartlink VALUES (2003001, 2003, 1001001, 1019, 1001002, 1019, 1, 10);

-- The vault "vault01" and the files it stored below /vault01/files: one plain,
-- one kept in LZMA form (compressflag 1), one as an LZ4 frame (2). The stored
-- files themselves are laid into the platform services' store by scripts/panel.
CREATE TABLE t_vault (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128));
INSERT INTO t_vault VALUES (1007001, 1007, 'vault01');
CREATE TABLE t_file (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(255), path varchar(255),
                     file_name varchar(128), file_size bigint, crc bigint, encryption_algorithm varchar(32),
                     compressflag int NOT NULL DEFAULT 0);
INSERT INTO t_file VALUES
  (1006001, 1006, 'bracket-notes.txt', '/vault01/files', 'f1006001.bin', 50, 4177949919, '', 0),
  (1006002, 1006, 'bracket.dwg', '/vault01/files', 'f1006002.lzma', 48, 3012818557, 'lzma', 1),
  (1006003, 1006, 'hinge.step', '/vault01/files', 'f1006003.lz4', 44, 2152760522, 'lz4', 2);
CREATE TABLE t_vaultfile (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, rolea_class_id int,
                          roleb_id int, roleb_class_id int);
INSERT INTO t_vaultfile VALUES (2006001, 2006, 1007001, 1007, 1006001, 1006),
                               (2006002, 2006, 1007001, 1007, 1006002, 1006),
                               (2006003, 2006, 1007001, 1007, 1006003, 1006);
-- File keeps no history in this installation: its history table is empty.
CREATE TABLE h_file (obj_id int, class_id int, snapshot_id int, snapshot_class_id int, name varchar(255),
                     path varchar(255), file_name varchar(128), file_size bigint, crc bigint,
                     encryption_algorithm varchar(32), compressflag int);

-- Roles (the base-data step moves them; permissions and workflow participants name them).
CREATE TABLE t_role (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128));
INSERT INTO t_role VALUES (1008001, 1008, 'Designers'), (1008002, 1008, 'Reviewers');
