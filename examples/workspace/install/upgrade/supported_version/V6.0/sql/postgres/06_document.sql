-- The id sequences of the document classes and links the steps fill.
CREATE SEQUENCE IF NOT EXISTS seq_id_document;
CREATE SEQUENCE IF NOT EXISTS seq_id_document_revision;
CREATE SEQUENCE IF NOT EXISTS seq_id_document_iteration;
CREATE SEQUENCE IF NOT EXISTS seq_id_document_to_revision;
CREATE SEQUENCE IF NOT EXISTS seq_id_document_revision_to_iteration;
CREATE SEQUENCE IF NOT EXISTS seq_id_document_iteration_to_file;
