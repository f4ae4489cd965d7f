-- The 2024 documents (run as the 2024 login after legacy_2024.sql): two
-- drawings with their revisions and iterations, and the files the iterations
-- hold. Flags as the 2024 database stores them: -1 true, 0 false.
-- The bracket drawing is released, its revision B current, A older; the hinge
-- drawing is in design.
CREATE TABLE t_drawing (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(255), filetype varchar(20),
                        state varchar(24), securitylevel varchar(64), checkoutflag smallint NOT NULL DEFAULT 0);
INSERT INTO t_drawing VALUES
  (1030001, 1030, 'bracket.dwg', 'dwg', '000000000002000000003289', 'internal', 0),
  (1030002, 1030, 'hinge.step', 'step', '000000000001000000003289', 'internal', 0);
CREATE TABLE t_drawingrev (obj_id int PRIMARY KEY, class_id int NOT NULL, revision_no varchar(32));
INSERT INTO t_drawingrev VALUES (1031001, 1031, 'A'), (1031002, 1031, 'B'), (1031003, 1031, 'A');
CREATE TABLE t_drawingmascmp (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, rolea_class_id int,
                              roleb_id int, roleb_class_id int, current_revision smallint);
INSERT INTO t_drawingmascmp VALUES (2030001, 2030, 1030001, 1030, 1031001, 1031, 0),
                                   (2030002, 2030, 1030001, 1030, 1031002, 1031, -1),
                                   (2030003, 2030, 1030002, 1030, 1031003, 1031, -1);
CREATE TABLE t_drawingitr (obj_id int PRIMARY KEY, class_id int NOT NULL, file_size bigint, filetype varchar(20),
                           filetype_number int, description varchar(256), lastmodifier varchar(64),
                           lastmodifydate timestamp);
INSERT INTO t_drawingitr VALUES
  (1032001, 1032, 40, 'dwg', 3, 'First issue [released 2024-03]', 'jchen', '2024-03-04 09:00:00'),
  (1032002, 1032, 48, 'dwg', 3, 'Holes moved [ECO 12]', 'lwang', '2024-05-06 16:20:00'),
  (1032003, 1032, 44, 'step', 7, 'Draft', 'jchen', '2024-04-02 11:45:00');
CREATE TABLE t_drawingrevcmp (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, rolea_class_id int,
                              roleb_id int, roleb_class_id int, current_iteration smallint);
INSERT INTO t_drawingrevcmp VALUES (2031001, 2031, 1031001, 1031, 1032001, 1032, -1),
                                   (2031002, 2031, 1031002, 1031, 1032002, 1032, -1),
                                   (2031003, 2031, 1031003, 1031, 1032003, 1032, -1);
-- The files of the current iterations (vault files of legacy_2024.sql).
CREATE TABLE t_drawingitrfile (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, rolea_class_id int,
                               roleb_id int, roleb_class_id int);
INSERT INTO t_drawingitrfile VALUES (2032001, 2032, 1032002, 1032, 1006002, 1006),
                                    (2032002, 2032, 1032003, 1032, 1006003, 1006);
-- The drawings keep no snapshots in this installation: their history tables
-- are empty.
CREATE TABLE h_drawing (LIKE t_drawing, snapshot_id int, snapshot_class_id int);
CREATE TABLE h_drawingrev (LIKE t_drawingrev, snapshot_id int, snapshot_class_id int);
CREATE TABLE h_drawingmascmp (LIKE t_drawingmascmp, snapshot_id int, snapshot_class_id int);
CREATE TABLE h_drawingitr (LIKE t_drawingitr, snapshot_id int, snapshot_class_id int);
CREATE TABLE h_drawingrevcmp (LIKE t_drawingrevcmp, snapshot_id int, snapshot_class_id int);
