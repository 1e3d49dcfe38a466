-- The connectors to Notion and Slack: each account's connected workspaces with the
-- provider's token, and the previews of what it is about to import. Neither table is in the
-- table interface, so no page ever reads a provider token; the web API reads them as the
-- caller, under the same row policy as everything else.
CREATE TABLE data.integration_connections (
  user_id uuid NOT NULL DEFAULT app.uid(),
  provider text NOT NULL CHECK (provider IN ('notion', 'slack')),
  workspace_id text NOT NULL CHECK (char_length(workspace_id) BETWEEN 1 AND 200),
  workspace_name text NOT NULL DEFAULT '',
  provider_user_id text,
  access_token text NOT NULL,
  reconnect_required boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (user_id, provider, workspace_id)
);

-- A preview lives 15 minutes; its save writes one note, and a second save of it answers that
-- same note.
CREATE TABLE data.integration_previews (
  user_id uuid NOT NULL DEFAULT app.uid(),
  id uuid NOT NULL DEFAULT gen_random_uuid(),
  provider text NOT NULL CHECK (provider IN ('notion', 'slack')),
  workspace_id text NOT NULL,
  title text NOT NULL,
  markdown text NOT NULL,
  created_at_ms bigint NOT NULL,
  saved_doc_id text,
  PRIMARY KEY (user_id, id)
);

DO $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['integration_connections', 'integration_previews'] LOOP
    EXECUTE format('ALTER TABLE data.%I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('ALTER TABLE data.%I FORCE ROW LEVEL SECURITY', t);
    EXECUTE format('CREATE POLICY owner_rows ON data.%I USING (user_id = app.uid()) '
                   'WITH CHECK (user_id = app.uid())', t);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON data.%I TO orvane_app', t);
  END LOOP;
END
$$;

-- A connection on its way through the provider's consent: the OAuth return carries only the
-- state, so the state (stored as SHA-256) names the account. Read as orvane_auth.
CREATE TABLE auth.integration_states (
  state_hash bytea PRIMARY KEY,
  user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
  provider text NOT NULL CHECK (provider IN ('notion', 'slack')),
  created_at_ms bigint NOT NULL
);
GRANT SELECT, INSERT, DELETE ON auth.integration_states TO orvane_auth;
