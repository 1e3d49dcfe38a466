-- The user-owned tables. Every one is keyed by (user_id, id), carries row-level security
-- with FORCE, and is readable and writable only by its owner.

-- The highest updated_at_ms stored per user: the hybrid clock of document writes.
CREATE TABLE data.user_clocks (
  user_id uuid PRIMARY KEY DEFAULT app.uid(),
  max_ms bigint NOT NULL
);

CREATE TABLE data.documents (
  user_id uuid NOT NULL DEFAULT app.uid(),
  id text NOT NULL CHECK (char_length(id) BETWEEN 1 AND 1024),
  title text NOT NULL DEFAULT '' CHECK (char_length(title) <= 1024),
  markdown text NOT NULL DEFAULT '' CHECK (octet_length(markdown) <= 8388608),
  created_at_ms bigint NOT NULL,
  updated_at_ms bigint NOT NULL,
  rev integer NOT NULL CHECK (rev > 0),
  deleted boolean NOT NULL DEFAULT false,
  locked boolean NOT NULL DEFAULT false,
  deleted_at timestamptz,
  recovery_source_doc_id text,
  recovery_source_rev integer,
  recovery_source_hash text,
  root_id uuid,
  workspace_id uuid,
  folder_id uuid,
  position double precision,
  automation_capability text,
  PRIMARY KEY (user_id, id),
  -- Folder documents, and only they, belong to a root.
  CONSTRAINT documents_root_matches_id CHECK ((root_id IS NOT NULL) = (left(id, 3) = 'fr:'))
);
CREATE INDEX documents_pull ON data.documents (user_id, updated_at_ms);
CREATE INDEX documents_root_pull ON data.documents (user_id, root_id, updated_at_ms);

CREATE TABLE data.folder_roots (
  user_id uuid NOT NULL DEFAULT app.uid(),
  id uuid NOT NULL,
  name text NOT NULL CHECK (char_length(name) BETWEEN 1 AND 1024),
  writer_hash bytea,
  generation integer NOT NULL DEFAULT 0,
  active boolean NOT NULL DEFAULT false,
  note_count integer,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (user_id, id)
);

CREATE TABLE data.workspaces (
  user_id uuid NOT NULL DEFAULT app.uid(),
  id uuid NOT NULL DEFAULT gen_random_uuid(),
  name text NOT NULL CHECK (char_length(name) BETWEEN 1 AND 200),
  is_default boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (user_id, id),
  UNIQUE (user_id, name)
);
CREATE UNIQUE INDEX workspaces_one_default ON data.workspaces (user_id) WHERE is_default;

CREATE TABLE data.folders (
  user_id uuid NOT NULL DEFAULT app.uid(),
  id uuid NOT NULL DEFAULT gen_random_uuid(),
  workspace_id uuid NOT NULL,
  parent_id uuid,
  name text NOT NULL CHECK (char_length(name) BETWEEN 1 AND 200),
  reserved boolean NOT NULL DEFAULT false,
  position double precision NOT NULL DEFAULT 0,
  created_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (user_id, id),
  FOREIGN KEY (user_id, workspace_id) REFERENCES data.workspaces (user_id, id) ON DELETE CASCADE
);

-- Edits the service held back for the user to review, with the text that was refused.
CREATE TABLE data.document_sync_reconciliations (
  user_id uuid NOT NULL DEFAULT app.uid(),
  conflict_id uuid NOT NULL DEFAULT gen_random_uuid(),
  doc_id text NOT NULL,
  canonical_revision integer NOT NULL,
  canonical_hash text NOT NULL,
  local_hash text NOT NULL,
  local_title text NOT NULL DEFAULT '',
  local_markdown text NOT NULL,
  status text NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'resolved')),
  recovery_doc_id text,
  created_at_ms bigint NOT NULL,
  PRIMARY KEY (user_id, conflict_id)
);
CREATE UNIQUE INDEX reconciliations_one_open ON data.document_sync_reconciliations (user_id, doc_id)
  WHERE status = 'open';

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['user_clocks', 'documents', 'folder_roots', 'workspaces', 'folders',
                           'document_sync_reconciliations'] LOOP
    EXECUTE format('ALTER TABLE data.%I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('ALTER TABLE data.%I FORCE ROW LEVEL SECURITY', t);
    EXECUTE format('CREATE POLICY owner_rows ON data.%I USING (user_id = app.uid()) '
                   'WITH CHECK (user_id = app.uid())', t);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON data.%I TO orvane_app', t);
  END LOOP;
END
$$;

-- Documents and roots are written through the procedures (which check writers and revisions);
-- workspaces and folders are plain tables.
INSERT INTO app.table_api (table_name, can_select, can_insert, can_update, can_delete, hidden_columns)
VALUES ('documents', true, false, false, false, '{}'),
       ('folder_roots', true, false, false, false, '{writer_hash}'),
       ('workspaces', true, true, true, true, '{}'),
       ('folders', true, true, true, true, '{}');

-- Every stored document write moves that user's clock: the stored updated_at_ms is the
-- larger of the value written and one more than the highest stored so far, so a later write
-- always sorts after an earlier one whatever the writing device's clock says. The clock row
-- stays locked until commit, so writes of one user commit in the order of their stamps.
CREATE FUNCTION app.stamp_document() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  stamped bigint;
BEGIN
  INSERT INTO data.user_clocks AS c (user_id, max_ms) VALUES (NEW.user_id, NEW.updated_at_ms)
  ON CONFLICT (user_id) DO UPDATE SET max_ms = greatest(EXCLUDED.max_ms, c.max_ms + 1)
  RETURNING max_ms INTO stamped;
  NEW.updated_at_ms := stamped;
  RETURN NEW;
END
$$;
CREATE TRIGGER documents_stamp BEFORE INSERT OR UPDATE ON data.documents
  FOR EACH ROW EXECUTE FUNCTION app.stamp_document();
