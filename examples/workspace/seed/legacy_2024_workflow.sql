-- The 2024 workflows (roles are legacy_2024.sql's): run as the 2024 login after legacy_2024.sql.
-- Class ids: Role 1008, GlobalParam 1500, WfTemplate 2463, WFProcessTemplate
-- (template instance) 2464, WFProcessInst 2466, WFActivityInst 2468,
-- WFWorkitem 2469, WfTransitionInst 2475, WfParticipantInst 2476,
-- WFDynamicPerform 2477, WFWorkitemForm 2478, DelegateData 2479, WFAssObjClass
-- 2480, OpinionToTargetLink 2481, WFWorkitemReviewObjectLink 2482, Opinion
-- 1050; links WFTemplateInstance 2465, WFWorkitemToForm 2490; the
-- template-to-process link 2467 and the delegation-to-template link 2491.
-- No usage restriction of the templates is in force.
CREATE TABLE t_globalparam (obj_id int PRIMARY KEY, class_id int NOT NULL, param_name varchar(64),
                            param_value varchar(512));
INSERT INTO t_globalparam VALUES (1500001, 1500, 'DEFAULT_VAULT', 'vault01');

-- Two templates, each run once: their definitions are the uploaded files
-- review/part_review.xml and release/part_release.xml, and each template
-- instance runs the definition of its template.
CREATE TABLE t_wftemplate (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128), folder_name varchar(128),
                           file_name varchar(128), state smallint, creationdate timestamp);
INSERT INTO t_wftemplate VALUES
  (9001, 2463, 'Part review', 'review', 'part_review.xml', 1, '2023-11-02 08:00:00'),
  (9002, 2463, 'Part release', 'release', 'part_release.xml', 1, '2023-11-03 08:00:00');
CREATE TABLE t_wfprocesstemplate (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128),
                                  folder_name varchar(128), file_name varchar(128), creationdate timestamp);
INSERT INTO t_wfprocesstemplate VALUES
  (9101, 2464, 'Part review of P-1001', 'review', 'part_review.xml', '2024-03-04 09:00:00'),
  (9201, 2464, 'Part release of P-1002', 'release', 'part_release.xml', '2024-03-06 09:00:00');
CREATE TABLE t_wftemplateinstance (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, rolea_class_id int,
                                   roleb_id int, roleb_class_id int);
INSERT INTO t_wftemplateinstance VALUES (2465001, 2465, 9001, 2463, 9101, 2464), (2465002, 2465, 9002, 2463, 9201, 2464);
-- Template instance (role A) -> the process instance it runs (role B).
CREATE TABLE t_wftemplateprocess (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, rolea_class_id int,
                                  roleb_id int, roleb_class_id int);
INSERT INTO t_wftemplateprocess VALUES (2467001, 2467, 9101, 2464, 5001, 2466), (2467002, 2467, 9201, 2464, 5002, 2466);

-- The review of the bracket P-1001 finished; the release of the hinge P-1002
-- waits in its first activity.
-- The review runs under dynamic security (the permission step gives its
-- process, activities and received work item the global task role).
CREATE TABLE t_wfprocessins (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128), state smallint,
                             creationdate timestamp, template_id int, process_def_id varchar(128),
                             dynamic_security_flag smallint DEFAULT 0);
INSERT INTO t_wfprocessins VALUES
  (5001, 2466, 'Review P-1001', 2, '2024-03-04 10:00:00', 9001, 'WP_REVIEW', 1),
  (5002, 2466, 'Release P-1002', 1, '2024-03-06 10:00:00', 9002, 'WP_RELEASE', 0);
CREATE TABLE t_wfactivityinst (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128), process_id int,
                               template_id int, process_def_id varchar(128), activity_def_id varchar(128),
                               root_process_id int);
INSERT INTO t_wfactivityinst VALUES
  (6001, 2468, 'Start', 5001, 9001, 'WP_REVIEW', '0', 5001), (6002, 2468, 'Review', 5001, 9001, 'WP_REVIEW', '2', 5001),
  (6003, 2468, 'Start', 5002, 9002, 'WP_RELEASE', '0', 5002);
CREATE TABLE t_wfworkitem (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128), template_id int,
                           root_process_id int, process_id int, activity_id int, state smallint,
                           receive_state smallint, dynamic_security_flag smallint DEFAULT 0);
INSERT INTO t_wfworkitem VALUES
  (7001, 2469, 'Review the bracket', 9001, 5001, 5001, 6002, 2, 1, 1),
  (7002, 2469, 'Prepare the hinge release', 9002, 5002, 5002, 6003, 1, 0, 0);
CREATE TABLE t_wftransitioninst (obj_id int PRIMARY KEY, class_id int NOT NULL, process_id int,
                                 transition_def_id varchar(128), from_activity_def_id varchar(128),
                                 to_activity_def_id varchar(128));
INSERT INTO t_wftransitioninst VALUES (8001, 2475, 5001, 'T_START', '0', '2');
CREATE TABLE t_wfparticipantinst (obj_id int PRIMARY KEY, class_id int NOT NULL, performer varchar(128),
                                  process_id int, process_def_id varchar(128), activity_def_id varchar(128));
INSERT INTO t_wfparticipantinst VALUES
  (8101, 2476, 'Li Wang', 5001, 'WP_REVIEW', '2'), (8102, 2476, 'Jia Chen', 5002, 'WP_RELEASE', '0');
CREATE TABLE t_wfdynamicperform (obj_id int PRIMARY KEY, class_id int NOT NULL, performer varchar(128),
                                 process_ins_id int, process_def_id varchar(128), activity_def_id varchar(128));
INSERT INTO t_wfdynamicperform VALUES (1, 2477, 'Min Zhao', 5001, 'WP_REVIEW', '2');

-- Li Wang's opinion on the bracket, given on his work item; the activity
-- definition of an opinion is kept as a number.
CREATE TABLE t_opinion (obj_id int PRIMARY KEY, class_id int NOT NULL, content varchar(512),
                        wfprocess_object_id int, wfactivity_object_id int, wfactivity_def_id int,
                        source_class_id int, source_object_id int, creator varchar(128), lastmodifier varchar(128));
INSERT INTO t_opinion VALUES
  (1101, 1050, 'Dimensions checked, tolerances fine', 5001, 6002, 2, 2469, 7001, 'Li Wang', 'Li Wang');
CREATE TABLE t_opiniontotargetlink (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, roleb_class_id int,
                                    roleb_id int, wfprocess_object_id int);
INSERT INTO t_opiniontotargetlink VALUES (1201, 2481, 1101, 1019, 1001001, 5001);
CREATE TABLE t_wfworkitemform (obj_id int PRIMARY KEY, class_id int NOT NULL, name varchar(128), notify varchar(128),
                               creator varchar(128), lastmodifier varchar(128));
INSERT INTO t_wfworkitemform VALUES (1301, 2478, 'Review sheet', 'mail', 'Li Wang', 'Jia Chen');
CREATE TABLE t_wfworkitemtoform (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int, rolea_class_id int,
                                 roleb_id int, roleb_class_id int);
INSERT INTO t_wfworkitemtoform VALUES (1401, 2490, 7001, 2469, 1301, 2478);
CREATE TABLE t_wfworkitemreviewobjectlink (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int,
                                           rolea_class_id int, roleb_id int, roleb_class_id int, note varchar(128));
INSERT INTO t_wfworkitemreviewobjectlink VALUES (1501, 2482, 7001, 2469, 1001001, 1019, 'the bracket under review');

-- Jia Chen hands the work of the review template on while away.
CREATE TABLE t_delegatedata (obj_id int PRIMARY KEY, class_id int NOT NULL, delegator varchar(128));
INSERT INTO t_delegatedata VALUES (1601, 2479, 'Jia Chen');
CREATE TABLE t_delegatedatawftemplate (obj_id int PRIMARY KEY, class_id int NOT NULL, rolea_id int,
                                       rolea_class_id int, roleb_id int, roleb_class_id int);
INSERT INTO t_delegatedatawftemplate VALUES (2491001, 2491, 1601, 2479, 9001, 2463);
-- The review template applies to parts.
CREATE TABLE t_wfassobjclass (obj_id int PRIMARY KEY, class_id int NOT NULL, assobj_class_id int);
INSERT INTO t_wfassobjclass VALUES (1701, 2480, 1019);
