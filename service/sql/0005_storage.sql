-- Stored files (voice captures, imports, attachments): one row per object, owned like every
-- other row. Signed read addresses are random tokens kept as SHA-256 with the account's
-- table, since whoever holds one reads that object without a session.
CREATE TABLE data.storage_objects (
  user_id uuid NOT NULL DEFAULT app.uid(),
  bucket text NOT NULL CHECK (bucket ~ '^[a-z0-9][a-z0-9_-]{0,62}$'),
  path text NOT NULL CHECK (char_length(path) BETWEEN 1 AND 1024),
  content bytea NOT NULL,
  content_type text NOT NULL DEFAULT 'application/octet-stream',
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (user_id, bucket, path)
);
ALTER TABLE data.storage_objects ENABLE ROW LEVEL SECURITY;
ALTER TABLE data.storage_objects FORCE ROW LEVEL SECURITY;
CREATE POLICY owner_rows ON data.storage_objects USING (user_id = app.uid())
  WITH CHECK (user_id = app.uid());
GRANT SELECT, INSERT, UPDATE, DELETE ON data.storage_objects TO orvane_app;

CREATE TABLE auth.storage_signatures (
  token_hash bytea PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
  bucket text NOT NULL,
  path text NOT NULL,
  expires_at_ms bigint NOT NULL
);
GRANT SELECT, INSERT, DELETE ON auth.storage_signatures TO orvane_auth;
