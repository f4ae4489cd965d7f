-- The id sequences of the new project classes and links the project steps fill.
CREATE SEQUENCE IF NOT EXISTS seq_id_project_classification;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_classification;
CREATE SEQUENCE IF NOT EXISTS seq_id_project;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_task;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_task;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_classification_to_project;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_classification_to_project_template;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_classification_to_child;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_classification_to_child;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_task_to_manager;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_task_to_performer;
CREATE SEQUENCE IF NOT EXISTS seq_id_project_template_task_to_performer;
