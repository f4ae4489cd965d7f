-- The permission step's 2024 rows (run as the 2024 login after legacy_2024.sql).
-- Class ids: Role 1008, ClassExpIndexSet 1009, ActorBehaSecuSet 1010.
-- Class permission rules: the secured class (Part 1019, Product 1004), the rule's
-- number within it and its condition: property (vr), operator (cop: 4 equal,
-- 7 contains, 9 begins with), value (var1), and the join to the next condition
-- (lop: 1 or, else and).
CREATE TABLE t_classexpindexset (obj_id int PRIMARY KEY, class_id int NOT NULL, secu_class_id int,
                                 property_filter_index int, property_filter_expression varchar(4000));
INSERT INTO t_classexpindexset VALUES
  (1009001, 1009, 1019, 1, '<exp><seg vr="code" cop="9" var1="BR-" lop="0"/><seg vr="name" cop="7" var1="Bracket"/></exp>'),
  (1009002, 1009, 1019, 2, '<exp><seg vr="status" cop="4" var1="Released"/></exp>'),
  (1009003, 1009, 1004, 1, '<exp><seg vr="code" cop="4" var1="PR-100"/></exp>');
-- What each role may do: Designers read parts under rule 1 and log in, Reviewers
-- create parts.
CREATE TABLE t_actorbehasecuset (obj_id int PRIMARY KEY, class_id int NOT NULL, actor_class_id int, actor_id int,
                                 property_filter_index int, behavior_name varchar(64), method_name varchar(64),
                                 flag int, secu_class_id int);
INSERT INTO t_actorbehasecuset VALUES
  (1010001, 1010, 1008, 1008001, 1, 'BASEBEHAVIOR', 'READ', 1, 1019),
  (1010002, 1010, 1008, 1008002, 0, 'BASEBEHAVIOR', 'CREATE', 1, 1019),
  (1010003, 1010, 1008, 1008001, 0, 'SYSTEMBEHAVIOR', 'LOGIN', 1, 0);
