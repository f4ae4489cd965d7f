-- The 2024 change notices and change requests of the sample (run as plm2024
-- after legacy_2024.sql): Li Wang's notice on the door hinge, now executing,
-- with its form ("工程变更通知", which the property map converts) and Jia
-- Chen's completed notice on the seal; Li Wang's approved request, whose form
-- ("工程变更请求") the map does not list. The hinge notice and the request
-- change the part Hinge, the seal notice the Bracket; the hinge notice belongs
-- to the door module and answers the request.
CREATE TABLE t_ecn (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128), code varchar(64),
                    applicant_objectid int, department_objectid int, wftemplate_id int,
                    ecnprocessingstatus varchar(64), creator varchar(64));
INSERT INTO t_ecn VALUES
  (1300001, 1300, 'Door hinge change', 'ECN-001', 1200003, 1005001, 0, '000000000003000000006008', 'lwang'),
  (1300002, 1300, 'Seal material', 'ECN-002', 1200002, 1005002, 0, '000000000005000000006008', 'jchen');
CREATE TABLE t_ecr (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128), code varchar(64),
                    applicant_objectid int, department_objectid int, wftemplate_id int,
                    ecrprocessingstatus varchar(64), creator varchar(64));
INSERT INTO t_ecr VALUES
  (1301001, 1301, 'Hinge wear report', 'ECR-001', 1200003, 1005001, 0, '000000000002000000006007', 'lwang');

-- Forms: one instance per change object, its template by GUID, its data as
-- groups of attributes.
CREATE TABLE t_fmtemplatemaster (obj_id int PRIMARY KEY, class_id int NOT NULL, guid varchar(64),
                                 display_name varchar(64));
INSERT INTO t_fmtemplatemaster VALUES (1320001, 1320, 'G-ECN', '工程变更通知'), (1320002, 1320, 'G-ECR', '工程变更请求');
CREATE TABLE t_ecnforminst (obj_id int PRIMARY KEY, class_id int NOT NULL, guid varchar(64), owner_id int,
                            owner_classid int, template_master_guid varchar(64), attribute_value text);
INSERT INTO t_ecnforminst VALUES
  (1310001, 1310, 'F-ECN-1', 1300001, 1300, 'G-ECN',
   '{"基本信息": {"变更原因": "铰链磨损", "数量": 4}, "审批": {"紧急": true}}'),
  (1310002, 1310, 'F-ECN-2', 1300002, 1300, 'G-ECN',
   '{"基本信息": {"变更原因": "密封老化", "数量": 2}, "审批": {"紧急": false}}');
CREATE TABLE t_ecrforminst (LIKE t_ecnforminst INCLUDING ALL);
INSERT INTO t_ecrforminst VALUES (1311001, 1311, 'F-ECR-1', 1301001, 1301, 'G-ECR', '{"申请": {"原因": "客户投诉"}}');

-- The workflow templates' tables come with legacy_2024_workflow.sql; no
-- change object runs under one here.

-- Links: changed parts, the owner of a form, notice to request; no form
-- signatures or reference documents.
CREATE TABLE t_ecmrelatedobj (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, rolea_class_id int,
                              roleb_id int, roleb_class_id int, extendmsg text);
INSERT INTO t_ecmrelatedobj VALUES (1330001, 1330, 1300001, 1300, 1001002, 1019, NULL),
                                   (1330002, 1330, 1300002, 1300, 1001001, 1019, NULL),
                                   (1330003, 1330, 1301001, 1301, 1001002, 1019, NULL);
CREATE TABLE t_ecmbelongedobj (LIKE t_ecmrelatedobj INCLUDING ALL);
INSERT INTO t_ecmbelongedobj VALUES (1331001, 1331, 1300001, 1300, 1004001, 1004, NULL);
CREATE TABLE t_fmsignature (obj_id int PRIMARY KEY, class_id int NOT NULL, form_guid varchar(64), roleb_id int,
                            roleb_classid int, creator varchar(64), creation_date timestamp);
CREATE TABLE t_fmreferencedobj (obj_id int PRIMARY KEY, class_id int NOT NULL, form_guid varchar(64), roleb_id int,
                                roleb_classid int);
CREATE TABLE t_ecnrelatedecr (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, rolea_class_id int,
                              roleb_id int, roleb_class_id int, creator varchar(64), creationdate timestamp);
INSERT INTO t_ecnrelatedecr VALUES (1332001, 1332, 1300001, 1300, 1301001, 1301, 'Li Wang', '2024-04-02 09:30:00');
