-- The 2024 project data (run as the 2024 login after legacy_2024.sql). Class ids:
-- PMProjectClass 1701, PMTemplateClass 1702, PMProject 1703, PMTemplate 1704,
-- PMTask 1705, PMTplTask 1706, PMChangeForm 1707, PMWorkload 1708, Team 1709,
-- TeamRole 1710; links PMProjectClassProjectLink 2701, PMTemplateClassTemplateLink
-- 2702, PMTaskPersonLink 2703 (task > person), PMTplTaskPersonLink 2704,
-- PMProjectPersonLink 2705 (project > person), TeamRoleLink 2706.
CREATE TABLE t_pmprojectclass (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128));
INSERT INTO t_pmprojectclass VALUES (1701001, 1701, 'Body projects');
CREATE TABLE t_pmtemplateclass (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128));
INSERT INTO t_pmtemplateclass VALUES (1702001, 1702, 'Standard templates');
CREATE TABLE t_pmproject (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128), code varchar(32));
INSERT INTO t_pmproject VALUES (1703001, 1703, 'Door module', 'PRJ-001'), (1703002, 1703, 'Hinge redesign', 'PRJ-002');
CREATE TABLE t_pmtemplate (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128));
INSERT INTO t_pmtemplate VALUES (1704001, 1704, 'New part'), (1704002, 1704, 'Quick change');
-- A task names the 2024 id of its project.
CREATE TABLE t_pmtask (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128), ownerprojectid bigint);
INSERT INTO t_pmtask VALUES (1705001, 1705, 'Design the bracket', 1703001), (1705002, 1705, 'Release the drawings', 1703001),
                            (1705003, 1705, 'Test the hinge', 1703002);
CREATE TABLE t_pmtpltask (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128));
INSERT INTO t_pmtpltask VALUES (1706001, 1706, 'Plan'), (1706002, 1706, 'Review');
-- "Hinge redesign" and "Quick change" stand in no classification: role A 0.
CREATE TABLE t_pmprojectclassprojectlink (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int,
                                          rolea_class_id int, roleb_id int, roleb_class_id int);
INSERT INTO t_pmprojectclassprojectlink VALUES (2701001, 2701, 1701001, 1701, 1703001, 1703),
                                               (2701002, 2701, 0, 1701, 1703002, 1703);
CREATE TABLE t_pmtemplateclasstemplatelink (LIKE t_pmprojectclassprojectlink INCLUDING ALL);
INSERT INTO t_pmtemplateclasstemplatelink VALUES (2702001, 2702, 1702001, 1702, 1704001, 1704),
                                                 (2702002, 2702, 0, 1702, 1704002, 1704);
-- The people of the tasks: one link class, taken as managers and as performers.
CREATE TABLE t_pmtaskpersonlink (LIKE t_pmprojectclassprojectlink INCLUDING ALL);
INSERT INTO t_pmtaskpersonlink VALUES (2703001, 2703, 1705001, 1705, 1200002, 1002),
                                      (2703002, 2703, 1705002, 1705, 1200003, 1002),
                                      (2703003, 2703, 1705003, 1705, 1200002, 1002);
CREATE TABLE t_pmtpltaskpersonlink (LIKE t_pmprojectclassprojectlink INCLUDING ALL);
INSERT INTO t_pmtpltaskpersonlink VALUES (2704001, 2704, 1706001, 1706, 1200003, 1002);
-- Change forms (PMChangeForm 1707) and the tasks they change (task-to-form links,
-- read by their table): one form on two tasks, one on none. The contents are
-- JSON in the 2024 key names.
CREATE TABLE t_pmchangeform (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128),
                             changereason varchar(256), sourcecontent varchar(2000), changecontent varchar(2000));
INSERT INTO t_pmchangeform VALUES
  (1707001, 1707, 'Later drawing release', 'supplier late', '{"planendtime":"2024-06-28","planworkdays":3}',
   '{"planendtime":"2024-07-12","planworkdays":5}'),
  (1707002, 1707, 'Draft without task', 'none', '{}', '{}');
CREATE TABLE t_pmtaskchangeformlink (LIKE t_pmprojectclassprojectlink INCLUDING ALL);
INSERT INTO t_pmtaskchangeformlink VALUES (2707001, 2707, 1705002, 1705, 1707001, 1707),
                                          (2707002, 2707, 1705003, 1705, 1707001, 1707);
-- Project managers (PMProjectPersonLink 2705): the door module has two, the
-- later one counts.
CREATE TABLE t_pmprojectpersonlink (LIKE t_pmprojectclassprojectlink INCLUDING ALL);
INSERT INTO t_pmprojectpersonlink VALUES (2705001, 2705, 1703001, 1703, 1200003, 1002),
                                         (2705002, 2705, 1703001, 1703, 1200002, 1002),
                                         (2705003, 2705, 1703002, 1703, 1200003, 1002);
-- Workloads (PMWorkload 1708): counted in days (unit ...035413) or another unit.
CREATE TABLE t_pmworkload (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128), workloadcount float8,
                           workloadunit varchar(24), hours float8);
INSERT INTO t_pmworkload VALUES (1708001, 1708, 'Bracket design review', 1.5, '000000000001000000035413', 2),
                                (1708002, 1708, 'Hinge test bench', 6, '000000000001000000035412', 6);
-- Teams (Team 1709, TeamRole 1710, TeamRoleLink 2706 team > role) and the
-- persons of each team role (t_teamrolepersonlink, read by its table): Jia
-- Chen owns the door module's team and designs in it too; Li Wang tests.
CREATE TABLE t_team (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128));
INSERT INTO t_team VALUES (1709001, 1709, 'Door module team');
CREATE TABLE t_teamrole (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128), label varchar(64));
INSERT INTO t_teamrole VALUES (1710001, 1710, 'Project owner', 'project_owner'),
                              (1710002, 1710, 'Designer', 'designer'), (1710003, 1710, 'Tester', 'tester');
CREATE TABLE t_teamrolelink (LIKE t_pmprojectclassprojectlink INCLUDING ALL);
INSERT INTO t_teamrolelink VALUES (2706001, 2706, 1709001, 1709, 1710001, 1710),
                                  (2706002, 2706, 1709001, 1709, 1710002, 1710),
                                  (2706003, 2706, 1709001, 1709, 1710003, 1710);
CREATE TABLE t_teamrolepersonlink (LIKE t_pmprojectclassprojectlink INCLUDING ALL);
INSERT INTO t_teamrolepersonlink VALUES (2708001, 2708, 1710001, 1710, 1200002, 1002),
                                        (2708002, 2708, 1710002, 1710, 1200002, 1002),
                                        (2708003, 2708, 1710003, 1710, 1200003, 1002);
