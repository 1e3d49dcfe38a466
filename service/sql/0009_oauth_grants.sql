-- What the user allowed an outside app on the consent page. The grant belongs to one pending
-- authorization the caller claimed (viewed) and has not answered; approving it issues the
-- code for the granted scopes, which are never wider than those asked.
ALTER TABLE auth.oauth_authorizations
  ADD COLUMN granted_scope text,
  ADD COLUMN code_scope text;

-- Runs as orvane_auth (the only role that reads the authorizations), for the caller named in
-- the transaction's `orvane.uid`; the page's client name is ignored: the registered one is
-- recorded.
CREATE FUNCTION api.api_oauth_grant_set(p_client_id text, p_scopes jsonb,
                                        p_client_name text DEFAULT NULL)
RETURNS jsonb LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  caller uuid := nullif(current_setting('orvane.uid', true), '')::uuid;
  now_ms bigint := coalesce(nullif(current_setting('orvane.now_ms', true), '')::bigint,
                            (extract(epoch FROM clock_timestamp()) * 1000)::bigint);
  pending record;
  asked text[];
  wanted text[];
  granted text[];
BEGIN
  IF caller IS NULL THEN
    RAISE EXCEPTION 'Sign in required' USING ERRCODE = '42501';
  END IF;
  IF p_scopes IS NULL OR jsonb_typeof(p_scopes) <> 'array' OR jsonb_array_length(p_scopes) = 0
     OR EXISTS (SELECT 1 FROM jsonb_array_elements(p_scopes) e WHERE jsonb_typeof(e) <> 'string') THEN
    RAISE EXCEPTION 'No pending request of this app asks for these scopes' USING ERRCODE = '42501';
  END IF;
  SELECT array_agg(DISTINCT s) INTO wanted FROM jsonb_array_elements_text(p_scopes) s;
  SELECT a.id, a.scope, c.name INTO pending
    FROM auth.oauth_authorizations a JOIN auth.oauth_clients c ON c.id = a.client_id
   WHERE a.client_id = p_client_id AND a.user_id = caller AND a.status = 'pending'
     AND a.created_at_ms > now_ms - 600000
   ORDER BY a.created_at_ms DESC LIMIT 1
   FOR UPDATE OF a;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'No pending request of this app asks for these scopes' USING ERRCODE = '42501';
  END IF;
  asked := ARRAY(SELECT s FROM unnest(string_to_array(pending.scope, ' ')) s
                  WHERE s IN ('notes:read', 'notes:write'));
  IF NOT wanted <@ asked THEN
    RAISE EXCEPTION 'No pending request of this app asks for these scopes' USING ERRCODE = '42501';
  END IF;
  -- In the order asked, so the code's scope reads like the request's.
  granted := ARRAY(SELECT s FROM unnest(asked) WITH ORDINALITY u(s, n) WHERE s = ANY (wanted)
                   ORDER BY n);
  UPDATE auth.oauth_authorizations SET granted_scope = array_to_string(granted, ' ')
   WHERE id = pending.id;
  RETURN jsonb_build_object('client_id', p_client_id, 'client_name', pending.name,
                            'scopes', to_jsonb(granted));
END
$$;

-- The owner must be able to create in the schema at the moment of the change, no longer.
GRANT CREATE ON SCHEMA api TO orvane_auth;
ALTER FUNCTION api.api_oauth_grant_set(text, jsonb, text) OWNER TO orvane_auth;
REVOKE CREATE ON SCHEMA api FROM orvane_auth;
