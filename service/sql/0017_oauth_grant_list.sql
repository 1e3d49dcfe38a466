-- The outside apps an account let in, as the account sees them in its settings: one row per
-- app, written when the user approves the app on the consent page, kept (with revoked_at)
-- after a revocation. The auth server's own consent (auth.oauth_consents) is removed apart,
-- through DELETE /auth/v1/user/oauth/grants.
CREATE TABLE data.oauth_grants (
  user_id uuid NOT NULL DEFAULT app.uid(),
  id uuid NOT NULL DEFAULT gen_random_uuid(),
  client_id text NOT NULL,
  client_name text NOT NULL,
  scopes text[] NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  last_used_at timestamptz,
  revoked_at timestamptz,
  PRIMARY KEY (user_id, id),
  UNIQUE (user_id, client_id)
);
ALTER TABLE data.oauth_grants ENABLE ROW LEVEL SECURITY;
ALTER TABLE data.oauth_grants FORCE ROW LEVEL SECURITY;
CREATE POLICY owner_rows ON data.oauth_grants USING (user_id = app.uid())
  WITH CHECK (user_id = app.uid());
GRANT SELECT, INSERT, UPDATE, DELETE ON data.oauth_grants TO orvane_app;

CREATE FUNCTION api.api_my_oauth_grants() RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
DECLARE
  caller uuid := app.require_uid();
BEGIN
  RETURN coalesce((SELECT jsonb_agg(jsonb_build_object(
                            'id', g.id, 'client_id', g.client_id, 'client_name', g.client_name,
                            'scopes', to_jsonb(g.scopes), 'created_at', g.created_at,
                            'last_used_at', g.last_used_at, 'revoked_at', g.revoked_at)
                          ORDER BY g.created_at DESC, g.id)
                     FROM data.oauth_grants g WHERE g.user_id = caller), '[]'::jsonb);
END
$$;

-- False when the app's grant was already revoked (or never given).
CREATE FUNCTION api.api_oauth_grant_revoke(p_client_id text) RETURNS boolean
LANGUAGE plpgsql AS $$
DECLARE
  caller uuid := app.require_uid();
BEGIN
  UPDATE data.oauth_grants SET revoked_at = now()
   WHERE user_id = caller AND client_id = p_client_id AND revoked_at IS NULL;
  RETURN FOUND;
END
$$;
