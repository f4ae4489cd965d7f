-- The 2024 code management (run as the 2024 login, after legacy_2024.sql): a
-- code table of materials (class 10; one product code of class 20 shares the
-- table), two shared code lists, and the coding rule of the materials: a fixed
-- prefix, the colour list, a serial number and the date.
CREATE TABLE code2_code (db_id int, db_classid int, code varchar(40), name varchar(80), state varchar(4),
                         spec varchar(64));
INSERT INTO code2_code VALUES
  (1, 10, 'MAT-0001', 'Zinc bracket blank', '1', '60x40x3'),
  (2, 10, 'MAT-0002', 'Hinge pin', '0', 'D6x40'),
  (3, 20, 'PRD-0001', 'Door module', '1', NULL);
CREATE TABLE code2_share_class (db_shareid int, db_sharename varchar(40));
INSERT INTO code2_share_class VALUES (1, 'colours'), (2, 'finishes');
CREATE TABLE code2_share_value (db_shareid int, db_name varchar(40), db_value varchar(40));
INSERT INTO code2_share_value VALUES (1, 'grey', 'GY'), (1, 'black', 'BK'), (2, 'zinc', 'ZN');
CREATE TABLE code2_value (db_id int, db_classid int, db_parent int, db_name varchar(40), db_value varchar(40),
                          db_flow int, db_flowlen int, db_flow_begin_value int, db_flow_end_value int,
                          db_flow_allow_input int, db_independent_back int, db_flow_getmaxid int);
INSERT INTO code2_value VALUES
  (1, 10, 0, 'prefix', 'MAT-', 0, 0, 0, 0, 0, 0, 0),
  (2, 10, 0, 'colours', '#@', 0, 0, 0, 0, 0, 0, 0),
  (3, 10, 0, 'serial', '', 1, 4, 1, 9999, 0, 0, 1),
  (4, 10, 0, 'date', '#DATE#', 0, 0, 0, 0, 0, 0, 0);
-- The code requests and their links: none in this installation.
CREATE TABLE t_MDMRequest (obj_id int, class_id int, title varchar(128));
CREATE TABLE t_MDMRequestItem (LIKE t_MDMRequest);
CREATE TABLE t_MDMChangeRequest (LIKE t_MDMRequest);
CREATE TABLE t_MDMChangeRequestItem (LIKE t_MDMRequest);
-- Item codes and parts: no synchronisation set up.
CREATE TABLE code2_pdm_sync (db_ruleid int, db_code_field varchar(40), db_pdm_inter_name varchar(40), db_asm_prop int);
CREATE TABLE code2_unique (db_ruleid int, db_part_type varchar(40), db_name varchar(80), db_active_field varchar(40),
                           db_active_value varchar(40), db_sync_fields varchar(200), db_unique_fields varchar(200),
                           db_unallow_empty int);
