INSERT INTO u_upgrade_info (name, done) SELECT 'initialized', 1 WHERE NOT EXISTS (SELECT 1 FROM u_upgrade_info WHERE name = 'initialized');
