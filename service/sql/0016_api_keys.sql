-- Keys for the account's own scripts and tools. A key is made here from the engine's strong
-- random source, answered once by api_key_create and kept only as its SHA-256; the pages see
-- its first 12 characters (the prefix) to tell keys apart. Not in the table interface.
CREATE TABLE data.api_keys (
  user_id uuid NOT NULL DEFAULT app.uid(),
  id uuid NOT NULL DEFAULT gen_random_uuid(),
  name text NOT NULL CHECK (char_length(name) BETWEEN 1 AND 80),
  key_prefix text NOT NULL,
  key_hash bytea NOT NULL UNIQUE,
  scopes text[] NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  last_used_at timestamptz,
  revoked_at timestamptz,
  PRIMARY KEY (user_id, id)
);
ALTER TABLE data.api_keys ENABLE ROW LEVEL SECURITY;
ALTER TABLE data.api_keys FORCE ROW LEVEL SECURITY;
CREATE POLICY owner_rows ON data.api_keys USING (user_id = app.uid())
  WITH CHECK (user_id = app.uid());
GRANT SELECT, INSERT, UPDATE, DELETE ON data.api_keys TO orvane_app;

-- The scopes an outside tool may hold, from a JSON array: a non-empty set of notes:read and
-- notes:write, answered in that order.
CREATE FUNCTION app.note_scopes(p_scopes jsonb, name text) RETURNS text[]
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  chosen text[];
BEGIN
  IF p_scopes IS NULL OR jsonb_typeof(p_scopes) <> 'array' OR jsonb_array_length(p_scopes) = 0
     OR EXISTS (SELECT 1 FROM jsonb_array_elements(p_scopes) e
                 WHERE jsonb_typeof(e) <> 'string' OR e #>> '{}' NOT IN ('notes:read', 'notes:write')) THEN
    RAISE EXCEPTION '% must be a non-empty list of notes:read and notes:write', name
      USING ERRCODE = '22023';
  END IF;
  chosen := ARRAY(SELECT s FROM unnest(ARRAY['notes:read', 'notes:write']) s
                   WHERE p_scopes ? s);
  RETURN chosen;
END
$$;

CREATE FUNCTION app.api_key_json(k data.api_keys) RETURNS jsonb LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('id', k.id, 'name', k.name, 'key_prefix', k.key_prefix,
                            'scopes', to_jsonb(k.scopes), 'created_at', k.created_at,
                            'last_used_at', k.last_used_at, 'revoked_at', k.revoked_at)
$$;
GRANT EXECUTE ON FUNCTION app.note_scopes(jsonb, text), app.api_key_json(data.api_keys)
  TO orvane_app;

CREATE FUNCTION api.api_my_keys() RETURNS jsonb LANGUAGE plpgsql STABLE AS $$
DECLARE
  caller uuid := app.require_uid();
BEGIN
  RETURN coalesce((SELECT jsonb_agg(app.api_key_json(k) ORDER BY k.created_at DESC, k.id)
                     FROM data.api_keys k WHERE k.user_id = caller), '[]'::jsonb);
END
$$;

CREATE FUNCTION api.api_key_create(p_name text, p_scopes jsonb) RETURNS jsonb
LANGUAGE plpgsql AS $$
DECLARE
  caller uuid := app.require_uid();
  v_name text := btrim(coalesce(p_name, ''));
  v_scopes text[] := app.note_scopes(p_scopes, 'p_scopes');
  v_secret text := 'orv_' || app.random_secret();
  made data.api_keys;
BEGIN
  IF char_length(v_name) NOT BETWEEN 1 AND 80 THEN
    RAISE EXCEPTION 'p_name must be 1 to 80 characters' USING ERRCODE = '22023';
  END IF;
  INSERT INTO data.api_keys (user_id, name, key_prefix, key_hash, scopes)
  VALUES (caller, v_name, left(v_secret, 12), app.secret_hash(v_secret), v_scopes)
  RETURNING * INTO made;
  RETURN app.api_key_json(made) || jsonb_build_object('key', v_secret);
END
$$;

-- False when the key was already revoked (or is not one of the caller's).
CREATE FUNCTION api.api_key_revoke(p_id uuid) RETURNS boolean LANGUAGE plpgsql AS $$
DECLARE
  caller uuid := app.require_uid();
BEGIN
  UPDATE data.api_keys SET revoked_at = now()
   WHERE user_id = caller AND id = p_id AND revoked_at IS NULL;
  RETURN FOUND;
END
$$;
