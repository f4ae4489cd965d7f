-- A small 2024 database: run as the 2024 login, into the schema of its own name.
CREATE TABLE t_part (
  object_id bigint PRIMARY KEY,
  code varchar(64) NOT NULL,
  name varchar(128),
  quantity integer,
  status integer,
  creator bigint,
  create_time timestamp
);
CREATE TABLE t_person (
  object_id bigint PRIMARY KEY,
  login_name varchar(64) NOT NULL,
  name varchar(128)
);
INSERT INTO t_person VALUES
  (1200001, 'admin', 'Administrator'),
  (1200002, 'jchen', 'Jia Chen');
INSERT INTO t_part VALUES
  (1001001, 'P-1001', 'Bracket', 4, 1, 1200002, '2024-03-04 09:12:00'),
  (1001002, 'P-1002', 'Hinge', 2, 0, 1200002, '2024-03-05 14:30:00'),
  (1001003, 'P-1003', 'Cover plate', 1, 1, 1200001, '2024-04-11 08:05:00');
